#pragma once
// Outline: every pixel on the border between two colours is painted in the outline colour.

#include <cstdint>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace kamiro {

// Marks in target (24 bits, the size of source) every pixel (x, y) whose source pixel differs
// from its left neighbour, or, in column 0, from white; and, above the last row, from the pixel
// below it. Other target pixels keep their values, and marks never feed later comparisons: the
// comparisons read the source only. Raises EInvalidGraphicOperation for bitmaps of unequal size.
void drawOutline(Bitmap& target, const Bitmap& source, RgbValue outlineColor);

namespace pipeline_detail {

// The marks of one row: source is the row as it was before any mark, below the row under it as
// it was (null for the last row), outline the colour's three bytes.
void outlineRow(std::uint8_t* target, const std::uint8_t* source, const std::uint8_t* below,
                int width, const std::uint8_t outline[3]);

}  // namespace pipeline_detail

}  // namespace kamiro
