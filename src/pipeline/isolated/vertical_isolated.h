#pragma once
// The vertical half of the isolated-pixel removal column after column on the calling thread: the
// form the faster ones (isolated_by_rows.h) are held to.

#include <cstdint>
#include <functional>

#include "platform/bitmap.h"

namespace kamiro::pipeline_detail {

// Columns 1 .. width-1 of rows 0 .. height-1, the previous colour carried in and out (as a packed
// pixel value); afterColumn after each column. Returns the pixels replaced.
int verticalPassInOrder(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                        const std::function<void()>& afterColumn);

}  // namespace kamiro::pipeline_detail
