#include "vertical_isolated.h"

#include <cstddef>

#include "isolated_rule.h"
#include "pipeline/pixel_area.h"

namespace kamiro::pipeline_detail {

namespace {

// One column, rows 0 .. height-2 (the last row is only looked at), the next pixel of each being
// the one below it.
int columnInOrder(Bitmap& bitmap, int x, int height, std::uint32_t& previous) {
    const auto stride = static_cast<std::ptrdiff_t>(bitmap.stride());
    std::uint8_t* pixel = pixelAt(bitmap.row(0), x);
    int removed = 0;
    std::uint32_t prev = previous;
    for (int y = 0; y <= height - 2; ++y, pixel += stride) {
        const std::uint32_t value = packedPixel(pixel);
        if (isolated(value, prev, packedPixel(pixel + stride)) != 0) {
            prev = packedPixel(pixel - 3);
            storePacked(pixel, prev);
            ++removed;
        } else {
            prev = value;
        }
    }
    previous = prev;
    return removed;
}

}  // namespace

int verticalPassInOrder(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                        const std::function<void()>& afterColumn) {
    int removed = 0;
    for (int x = 1; x < width; ++x) {
        if (height >= 2) {
            // Checked for every column: the callback of the column before may have let other
            // work run.
            requirePixelArea(bitmap, width, height);
            removed += columnInOrder(bitmap, x, height, previous);
        }
        if (afterColumn) {
            afterColumn();
        }
    }
    return removed;
}

}  // namespace kamiro::pipeline_detail
