// Checks written or generated artwork against what the editor relies on.
#pragma once

#include "ArtworkSet.h"

namespace artwork
{
// The layout rules at every density, each 2x image against its 1x picture
// (Density.h), and the icon; prints what fails and returns the number of
// problems found.
int verify (const Artwork& art);
} // namespace artwork
