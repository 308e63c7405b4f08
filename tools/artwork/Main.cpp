// humbel-artwork: draws the editor's artwork and writes it as PNG files.
//
//   humbel-artwork [outputFolder]             write all images (default: resources/)
//   humbel-artwork --preview out.png [zoom]   one composed editor state
//   humbel-artwork --sheet out.png [zoom]     several states side by side
//   humbel-artwork --verify [folder]          check written images against the
//                                             layout the editor relies on
//
// Every image is written twice: name.png in editor pixels and name_2x.png
// with twice the pixels each way, the same picture for HiDPI screens.
//
// Everything is drawn with the framework's Graphics; the only external input
// is the system's DejaVu fonts. Drawing is deterministic (fixed random seeds),
// so re-running produces the same files.

#include "ArtworkSet.h"
#include "Compose.h"
#include "PluginHost.h"
#include "Verify.h"

#include <iostream>

#ifndef HUMBEL_ARTWORK_DEFAULT_OUT
 #define HUMBEL_ARTWORK_DEFAULT_OUT "resources"
#endif

using namespace artwork;

int main (int argc, char** argv)
{
    PluginHost::ScopedConsoleHost framework;

    StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    auto usage = []
    {
        std::cerr << "usage: humbel-artwork [outputFolder]\n"
                     "       humbel-artwork --preview out.png [zoom]\n"
                     "       humbel-artwork --sheet out.png [zoom]\n"
                     "       humbel-artwork --verify [folder]\n";
        return 2;
    };

    auto absolute = [] (const String& path) { return File::getCurrentWorkingDirectory().getChildFile (path); };
    const File defaultOut (HUMBEL_ARTWORK_DEFAULT_OUT);

    if (args.size() >= 1 && (args[0] == "--preview" || args[0] == "--sheet"))
    {
        if (args.size() != 2 && args.size() != 3)
            return usage();
        Artwork art;
        art.generate (1);
        auto picture = args[0] == "--preview" ? compose (art, EditorState()) : composeSheet (art);
        // optional pixel zoom, for judging details
        if (auto zoom = args[2].getIntValue(); zoom > 1)
            picture = picture.rescaled (picture.getWidth() * zoom, picture.getHeight() * zoom, Graphics::lowResamplingQuality);
        auto file = absolute (args[1]);
        file.deleteFile();
        FileOutputStream out (file);
        PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (picture, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "wrote " << file.getFullPathName() << "\n";
        return 0;
    }

    if (args.size() >= 1 && args[0] == "--verify")
    {
        if (args.size() > 2)
            return usage();
        Artwork art;
        if (! art.load (args.size() == 2 ? absolute (args[1]) : defaultOut))
            return 1;
        auto problems = verify (art);
        std::cout << (problems == 0 ? "artwork OK\n" : "artwork has problems\n");
        return problems == 0 ? 0 : 1;
    }

    if (args.size() > 1 || (args.size() == 1 && args[0].startsWith ("-")))
        return usage();

    auto dir = args.size() == 1 ? absolute (args[0]) : defaultOut;
    Artwork art;
    art.generate();
    if (! art.write (dir))
        return 1;
    auto problems = verify (art);
    std::cout << "wrote " << art.images.size() << " images to " << dir.getFullPathName() << std::endl;
    return problems == 0 ? 0 : 1;
}
