#pragma once
// The isolated-pixel removal swept down the rows: both passes at once, row y+1 along, then row y
// down, in column strips that follow one another down the rows on several threads. Row y of column
// x needs only row y of column x-1, row y-1 of column x and the pixels of column x as the
// horizontal pass left them; only the colour carried into row 0 of a column, the bottom of the
// column before it, is not known until the end. It is guessed, and a sequential fix-up redoes the
// columns where the guess was wrong.

#include <cstdint>

#include "platform/bitmap.h"

namespace kamiro::pipeline_detail {

// Both passes on the first width × height pixels: the same pixels and the same count as the
// columns in order. Returns the pixels replaced. One strip when the picture is narrow or row
// bands are limited to one worker.
int removeIsolatedPixelsByRows(Bitmap& bitmap, int width, int height);

}  // namespace kamiro::pipeline_detail
