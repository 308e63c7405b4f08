// The set of images the tool draws, keyed by file name: every element at
// each density, and the application icon.
#pragma once

#include "Density.h"

#include <map>

namespace artwork
{
struct Artwork
{
    std::map<String, Image> images;     // file name -> image

    // Draws everything: each element at each density, then the icon.
    void generate();
    // Draws the elements at one density.
    void generate (int density);

    bool load (const File& dir);
    bool write (const File& dir) const;

    // The elements' 1x file names.
    static StringArray fileNames();
    // The standalone program's icon, for its desktop file; one size only.
    static constexpr const char* appIconName = "app_icon.png";
    // Every file the tool writes.
    static StringArray allFileNames();

    const Image& operator[] (const String& name) const { return images.at (name); }
};
} // namespace artwork
