// Composes one editor picture the way the editor does (background, lit
// display, clipped column halves, rings, button strips, logo), then the
// slider handle and its readout as the slider's look-and-feel draws them.
// For judging the artwork together; 1x only.
#pragma once

#include "ArtworkSet.h"

namespace artwork
{
struct EditorState
{
    bool enabled = true;
    double levelLeft = 7.0, levelRight = 9.0, fats = 5.0, rings = 3.0;
    bool bassOff = false, bassOn = true, boost = false;
    double slider = 0.5;
};

Image compose (const Artwork& art, const EditorState& s);
// Several states side by side.
Image composeSheet (const Artwork& art);
} // namespace artwork
