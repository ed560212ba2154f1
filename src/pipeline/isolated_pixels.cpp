#include "isolated_pixels.h"

#include <atomic>
#include <cstdint>

#include "pixel_area.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

using pipeline_detail::copyPixel;
using pipeline_detail::pixelAt;

// A pixel's three bytes as one number: equal numbers, equal pixels. The previous colour is
// carried in this form.
inline std::uint32_t valueOf(const std::uint8_t* pixel) {
    return pixel[0] | (static_cast<std::uint32_t>(pixel[1]) << 8) |
           (static_cast<std::uint32_t>(pixel[2]) << 16);
}

int horizontalRow(std::uint8_t* row, int width, std::uint32_t& previous) {
    int removed = 0;
    std::uint32_t prev = previous;
    for (int x = 1; x < width; ++x) {
        std::uint8_t* pixel = pixelAt(row, x);
        const std::uint32_t value = valueOf(pixel);
        if (value != prev && x <= width - 2 && valueOf(pixelAt(row, x + 1)) == prev) {
            copyPixel(pixel, pixelAt(row, x - 1));
            prev = valueOf(pixel);
            ++removed;
        } else {
            prev = value;
        }
    }
    previous = prev;
    return removed;
}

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
            std::uint32_t carried = y == 1 ? first : valueOf(pixelAt(bitmap.row(y - 1), width - 1));
            count += horizontalRow(bitmap.row(y), width, carried);
        }
        removed += count;
    });
    previous = valueOf(pixelAt(bitmap.row(height - 1), width - 1));
    return removed;
}

int verticalColumn(std::uint8_t* pixel, std::ptrdiff_t stride, int height,
                   std::uint32_t& previous) {
    int removed = 0;
    std::uint32_t prev = previous;
    for (int y = 0; y <= height - 2; ++y, pixel += stride) {
        const std::uint32_t value = valueOf(pixel);
        if (value != prev && valueOf(pixel + stride) == prev) {
            copyPixel(pixel, pixel - 3);  // from the left neighbour, as the rows do
            prev = valueOf(pixel);
            ++removed;
        } else {
            prev = value;
        }
    }
    previous = prev;
    return removed;
}

int verticalPass(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                 const std::function<void()>& afterColumn) {
    int removed = 0;
    for (int x = 1; x < width; ++x) {
        if (height >= 2) {
            // Checked for every column: the callback of the column before may have let other
            // work run.
            pipeline_detail::requirePixelArea(bitmap, width, height);
            const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(bitmap.stride());
            removed += verticalColumn(pixelAt(bitmap.row(0), x), stride, height, previous);
        }
        if (afterColumn) {
            afterColumn();
        }
    }
    return removed;
}

}  // namespace

int removeIsolatedPixels(Bitmap& bitmap, int width, int height,
                         const std::function<void()>& afterColumn) {
    if (width >= 2 && height >= 2) {
        pipeline_detail::requirePixelArea(bitmap, width, height);
    }
    std::uint32_t previous = 0;  // black
    int removed = horizontalPass(bitmap, width, height, previous);
    removed += verticalPass(bitmap, width, height, previous, afterColumn);
    return removed;
}

}  // namespace kamiro
