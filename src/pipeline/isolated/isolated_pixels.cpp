#include "isolated_pixels.h"

#include <atomic>
#include <cstdint>
#include <functional>

#include "horizontal_isolated.h"
#include "isolated_by_rows.h"
#include "pipeline/pixel_area.h"
#include "platform/row_bands.h"
#include "vertical_isolated.h"

namespace kamiro {

namespace {

using pipeline_detail::horizontalSpan;
using pipeline_detail::pixelAt;

// Pixels are compared, and the previous colour carried, as packed numbers.
using pipeline_detail::packedPixel;

// Rows 1 and down, the previous colour carried from each row into the next. A row ends by
// remembering its last pixel, which the pass never replaces; so every row but the first starts
// from the last pixel of the row above as it was, and the rows can be done in any order.
int horizontalPass(Bitmap& bitmap, int width, int height, std::uint32_t& previous) {
    if (width < 2 || height < 2) {
        return 0;
    }
    const std::uint32_t first = previous;
    std::atomic<int> removed{0};
    forEachRowBand(height - 1, [&](int begin, int end) {
        int count = 0;
        for (int y = begin + 1; y < end + 1; ++y) {
            std::uint32_t carried =
                y == 1 ? first : packedPixel(pixelAt(bitmap.row(y - 1), width - 1));
            count += horizontalSpan(bitmap.row(y), 1, width, width, carried);
        }
        removed += count;
    });
    previous = packedPixel(pixelAt(bitmap.row(height - 1), width - 1));
    return removed;
}

}  // namespace

int removeIsolatedPixels(Bitmap& bitmap, int width, int height) {
    return pipeline_detail::removeIsolatedPixelsByRows(bitmap, width, height);
}

int removeIsolatedPixelsInOrder(Bitmap& bitmap, int width, int height,
                                const std::function<void()>& afterColumn) {
    if (width >= 2 && height >= 2) {
        pipeline_detail::requirePixelArea(bitmap, width, height);
    }
    std::uint32_t previous = 0;  // black
    const int removed = horizontalPass(bitmap, width, height, previous);
    return removed +
           pipeline_detail::verticalPassInOrder(bitmap, width, height, previous, afterColumn);
}

}  // namespace kamiro
