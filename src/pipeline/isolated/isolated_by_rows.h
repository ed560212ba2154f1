#pragma once
// The isolated-pixel removal swept down the rows: for runs that need no point to stop at between
// the columns, both passes at once, row y+1 along, then row y down, in column strips that follow
// one another down the rows on several threads; for runs that report every column, the vertical
// pass alone, in blocks of columns swept in turn the same way. Row y of column x needs only row y
// of column x-1, row y-1 of column x and the pixels of column x as the horizontal pass left them;
// only the colour carried into row 0 of a column, the bottom of the column before it, is not known
// until the end. It is guessed, and a sequential fix-up redoes the columns where the guess was
// wrong.

#include <cstdint>
#include <functional>

#include "platform/bitmap.h"

namespace kamiro::pipeline_detail {

// Both passes on the first width × height pixels: the same pixels and the same count as the
// columns in order. Returns the pixels replaced. One strip when the picture is narrow or row
// bands are limited to one worker.
int removeIsolatedPixelsByRows(Bitmap& bitmap, int width, int height);

// The vertical pass alone, after the horizontal one, with previous the colour it carried out;
// the same pixels and count as the columns in order, and afterColumn once for each column, on
// the calling thread. Blocks of blockColumns neighbouring columns are swept down the rows in
// turn, each in strips with the colours carried into its columns but the first guessed and then
// fixed up, and afterColumn follows each block's columns once they are final.
int verticalPassInBlocks(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                         const std::function<void()>& afterColumn, int blockColumns);

// Blocks of about the same number of pixels whatever the picture's height, so that the calls
// after the columns come about as often.
int blockColumnsFor(int height);

}  // namespace kamiro::pipeline_detail
