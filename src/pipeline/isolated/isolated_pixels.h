#pragma once
// Isolated-pixel removal: single pixels that interrupt a run of one colour, first along the rows,
// then along the columns, take the colour of their left neighbour. Here are the rule, the form
// that visits the columns in order, which every faster form is held to, and the entry points;
// the parallel schedules are in isolated_schedules.h.

#include <cstdint>
#include <functional>

#include "platform/bitmap.h"

namespace kamiro {

// Works in place on the first width × height pixels of a 24-bit bitmap and returns the number of
// pixels replaced. The colour a pixel is compared with is the one left by the pixel visited just
// before it; it starts as black and runs on through both passes, across rows and columns alike.
// Both passes are swept down the rows at once in column strips (see isolated_schedules.h).
int removeIsolatedPixels(Bitmap& bitmap, int width, int height);

// The same with every column in turn on the calling thread: the form the other is held to.
// afterColumn is called after each column of the vertical pass (also when it has no row to
// visit).
int removeIsolatedPixelsInOrder(Bitmap& bitmap, int width, int height,
                                const std::function<void()>& afterColumn = {});

namespace pipeline_detail {

// The rule, for every form of both passes: a pixel that differs from the previous colour while
// the next pixel (right of it along a row, below it down a column) has that colour is isolated,
// and takes its left neighbour's colour. 1 when the pixel of colour value is replaced, 0 when it
// stays; colours as packed pixel values. Without a branch: in a photo the colours change too
// often to be guessed.
inline std::uint32_t isolated(std::uint32_t value, std::uint32_t previous, std::uint32_t next) {
    return static_cast<std::uint32_t>(value != previous) &
           static_cast<std::uint32_t>(next == previous);
}

// The horizontal pass on columns [first, end) of a 24-bit row of width pixels
// (1 <= first <= end <= width), the previous colour carried in and out (as a packed pixel value).
// The last column is never replaced. Past column 1 the left neighbour's colour is the previous
// colour, so a span reads nothing left of first. Returns the pixels replaced.
int horizontalSpan(std::uint8_t* row, int first, int end, int width, std::uint32_t& previous);

// The horizontal pass on rows 1 and down of the first width × height pixels, previous carried in
// (black for the whole removal) and out. Each row but the first starts from the last pixel of the
// row above, which the pass never replaces, so the rows are done in bands on several threads.
int horizontalPass(Bitmap& bitmap, int width, int height, std::uint32_t& previous);

// The vertical pass column after column on the calling thread: columns 1 .. width-1 of rows
// 0 .. height-1, the previous colour carried in and out; afterColumn after each column. Returns
// the pixels replaced.
int verticalPassInOrder(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                        const std::function<void()>& afterColumn);

}  // namespace pipeline_detail

}  // namespace kamiro
