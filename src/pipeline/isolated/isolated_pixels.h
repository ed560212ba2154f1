#pragma once
// Isolated-pixel removal: single pixels that interrupt a run of one colour, first along the rows,
// then along the columns, take the colour of their left neighbour.

#include <functional>

#include "platform/bitmap.h"

namespace kamiro {

// Works in place on the first width × height pixels of a 24-bit bitmap and returns the number of
// pixels replaced. The colour a pixel is compared with is the one left by the pixel visited just
// before it; it starts as black and runs on through both passes, across rows and columns alike.
// Both passes are swept down the rows at once in column strips (see isolated_by_rows.h).
int removeIsolatedPixels(Bitmap& bitmap, int width, int height);

// The same with every column in turn on the calling thread: the form the other is held to.
// afterColumn is called after each column of the vertical pass (also when it has no row to
// visit).
int removeIsolatedPixelsInOrder(Bitmap& bitmap, int width, int height,
                                const std::function<void()>& afterColumn = {});

}  // namespace kamiro
