// The drawing of each element of the editor's artwork, at a density
// (Density.h), and the standalone program's icon.
#pragma once

#include "Density.h"

namespace artwork
{
// Panel.cpp
Image drawBackground (int density);

// DisplayAndMeters.cpp
Image drawDisplayLit (int density);
Image drawLevelFrame (int frame, bool leftHalf, int density);   // frame 1..10
Image drawRingFrame (int frame, bool leftHalf, int density);    // frame 1..5

// Controls.cpp: the two-state strips (upper half off, lower half on) and the
// slider handle.
Image drawEnableButton (int density);
Image drawModeButton (int w, const String& label, int density);
Image drawSliderThumb (int density);

// DigitsAndLogo.cpp
Image drawLogo (int density);
Image drawDigits (int density);
// One of the seven segments (a b c d e f g) of a digit in the cell, and the
// cell inside a 13 x 20 digit frame; the handle's readout shows their ghosts.
Path segmentPath (int segment, Rectangle<float> cell);
extern const Rectangle<float> digitCell;

// AppIcon.cpp
constexpr int iconSize = 256;
Image drawAppIcon();
} // namespace artwork
