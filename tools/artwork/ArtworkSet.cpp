/*
 * Builds, reads and saves the named image set. generate draws each element at each density into
 * the images map under density-suffixed names, plus one icon. load reads every name in
 * allFileNames from a directory, and write saves whatever the map holds as PNG files. The names
 * built by fileNames must match the ones generate uses, because load stops at the first file it
 * cannot read.
 */
#include "ArtworkSet.h"
#include "Elements.h"

#include <iostream>

namespace artwork
{
void Artwork::generate()
{
    for (auto density : densities)
        generate (density);
    // The icon is drawn once under its plain name, not per density, just as allFileNames lists it
    // only once.
    images[appIconName] = drawAppIcon();
}

void Artwork::generate (int density)
{
    // Every name passes through fileName, so "logo.png" at density 2 is stored as "logo_2x.png";
    // drawing the same name again replaces the earlier image.
    auto set = [&] (const String& name, Image img) { images[fileName (name, density)] = std::move (img); };
    set ("background.png",  drawBackground (density));
    set ("display_lit.png", drawDisplayLit (density));
    for (int k = 1; k <= 10; ++k)
    {
        set (String::formatted ("level_left_%02d.png", k),  drawLevelFrame (k, true, density));
        set (String::formatted ("level_right_%02d.png", k), drawLevelFrame (k, false, density));
    }
    for (int k = 1; k <= 5; ++k)
    {
        set (String::formatted ("ring_left_%d.png", k),  drawRingFrame (k, true, density));
        set (String::formatted ("ring_right_%d.png", k), drawRingFrame (k, false, density));
    }
    set ("button_enable.png",   drawEnableButton (density));
    set ("button_bass_off.png", drawModeButton (69, "BASS OFF", density));
    set ("button_bass_on.png",  drawModeButton (70, "BASS ON", density));
    set ("button_boost.png",    drawModeButton (69, "BOOST", density));
    set ("logo.png",            drawLogo (density));
    set ("slider_thumb.png",    drawSliderThumb (density));
    set ("digits.png",          drawDigits (density));
}

bool Artwork::load (const File& dir)
{
    for (auto name : allFileNames())
    {
        auto img = ImageFileFormat::loadFrom (dir.getChildFile (name));
        if (! img.isValid())
        {
            std::cerr << "cannot read " << dir.getChildFile (name).getFullPathName() << "\n";
            // Returns at the first failure, so the images loaded before it stay in the map.
            return false;
        }
        // Converting to ARGB gives every loaded image the same pixel format that newImage gives
        // the drawn ones.
        images[name] = img.convertedToFormat (Image::ARGB);
    }
    return true;
}

bool Artwork::write (const File& dir) const
{
    if (! dir.createDirectory())
        return false;
    for (auto& [name, img] : images)
    {
        auto file = dir.getChildFile (name);
        // The old file is deleted first because a JUCE FileOutputStream appends to an existing
        // file instead of replacing it.
        file.deleteFile();
        FileOutputStream out (file);
        PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (img, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return false;
        }
    }
    return true;
}

StringArray Artwork::fileNames()
{
    StringArray names { "background.png", "display_lit.png", "button_enable.png", "button_bass_off.png",
                        "button_bass_on.png", "button_boost.png", "logo.png", "slider_thumb.png", "digits.png" };
    for (int k = 1; k <= 10; ++k)
        names.add (String::formatted ("level_left_%02d.png", k)), names.add (String::formatted ("level_right_%02d.png", k));
    for (int k = 1; k <= 5; ++k)
        names.add (String::formatted ("ring_left_%d.png", k)), names.add (String::formatted ("ring_right_%d.png", k));
    return names;
}

StringArray Artwork::allFileNames()
{
    StringArray all;
    // The outer loop runs over densities, so all the names for the first density come before those
    // for the next one.
    for (auto density : densities)
        for (auto& name : fileNames())
            all.add (fileName (name, density));
    all.add (appIconName);
    return all;
}
} // namespace artwork
