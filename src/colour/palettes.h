#pragma once
// The fixed palettes the reduction modes map onto, and the 20 system colours of the quantized
// palette with system colours.

#include <array>

#include "platform/palette.h"

namespace kamiro {

// Greys 0, 128, 192, 255: not evenly spaced, as the four-grey mode has always had them.
LogicalPalette fourGreyPalette();
// Black, then white.
LogicalPalette blackWhitePalette();
// Entry i is (i, i, i).
LogicalPalette greyRampPalette();
// Entry 36·r + 6·g + b is (51·r, 51·g, 51·b): red varies slowest, blue fastest.
LogicalPalette webCubePalette();
// The 20 static colours of the system palette (mode 1).
LogicalPalette systemPalette();
// A 256-entry halftone palette (mode 2): system colours at both ends around a colour cube.
LogicalPalette screenHalftonePalette();

// The 20 static colours: entries 0–9 and 10–19 of the system palette.
const std::array<PaletteEntry, 20>& systemColors();

}  // namespace kamiro
