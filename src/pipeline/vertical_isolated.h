#pragma once
// The vertical half of the isolated-pixel removal, in its two forms: column after column on the
// calling thread, and in column segments on several threads with a sequential fix-up, which
// gives the same pixels and count.

#include <cstdint>
#include <functional>

#include "platform/bitmap.h"

namespace kamiro::pipeline_detail {

// Columns 1 .. width-1 of rows 0 .. height-1, the previous colour carried in and out (as a packed
// pixel value); afterColumn after each column. Returns the pixels replaced.
int verticalPassInOrder(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                        const std::function<void()>& afterColumn);

// The same result. The calling thread works the first segment of columns and calls afterColumn
// after each, then once for each column the helpers have finished; each helper works its segment
// from the column to its left as it was before the pass. A fix-up then walks each segment in
// order from the true column to its left and carried colour, and redoes only the rows where they
// differ and the rows below them until the carried colour agrees again. One segment when the
// picture is narrow or row bands are limited to one worker.
int verticalPassParallel(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                         const std::function<void()>& afterColumn);

}  // namespace kamiro::pipeline_detail
