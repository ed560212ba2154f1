#include "isolated_pixels.h"

#include <array>
#include <atomic>
#include <cstdint>

#include "pixel_area.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

using pipeline_detail::copyPixel;
using pipeline_detail::pixelAt;
using pipeline_detail::samePixel;

// The previous colour, kept as the three bytes of a pixel.
using PixelBytes = std::array<std::uint8_t, 3>;

void remember(PixelBytes& previous, const std::uint8_t* pixel) {
    previous = {pixel[0], pixel[1], pixel[2]};
}

PixelBytes pixelBytes(const std::uint8_t* pixel) {
    return {pixel[0], pixel[1], pixel[2]};
}

int horizontalRow(std::uint8_t* row, int width, PixelBytes& previous) {
    int removed = 0;
    for (int x = 1; x < width; ++x) {
        std::uint8_t* pixel = pixelAt(row, x);
        if (!samePixel(pixel, previous.data()) && x <= width - 2 &&
            samePixel(pixelAt(row, x + 1), previous.data())) {
            copyPixel(pixel, pixelAt(row, x - 1));
            ++removed;
        }
        remember(previous, pixel);
    }
    return removed;
}

// Rows 1 and down, the previous colour carried from each row into the next. A row ends by
// remembering its last pixel, which the pass never replaces; so every row but the first starts
// from the last pixel of the row above as it was, and the rows can be done in any order.
int horizontalPass(Bitmap& bitmap, int width, int height, PixelBytes& previous) {
    if (width < 2 || height < 2) {
        return 0;
    }
    const PixelBytes first = previous;
    std::atomic<int> removed{0};
    forEachRowBand(height - 1, [&](int begin, int end) {
        int count = 0;
        for (int y = begin + 1; y < end + 1; ++y) {
            PixelBytes carried = y == 1 ? first : pixelBytes(pixelAt(bitmap.row(y - 1), width - 1));
            count += horizontalRow(bitmap.row(y), width, carried);
        }
        removed += count;
    });
    previous = pixelBytes(pixelAt(bitmap.row(height - 1), width - 1));
    return removed;
}

int verticalPass(Bitmap& bitmap, int width, int height, PixelBytes& previous,
                 const std::function<void()>& afterColumn) {
    int removed = 0;
    for (int x = 1; x < width; ++x) {
        if (height >= 2) {
            // Checked for every column: the callback of the column before may have let other
            // work run.
            pipeline_detail::requirePixelArea(bitmap, width, height);
            const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(bitmap.stride());
            std::uint8_t* pixel = pixelAt(bitmap.row(0), x);
            for (int y = 0; y <= height - 2; ++y, pixel += stride) {
                const std::uint8_t* below = pixel + stride;
                if (!samePixel(pixel, previous.data()) && samePixel(below, previous.data())) {
                    copyPixel(pixel, pixel - 3);  // from the left neighbour, as the rows do
                    ++removed;
                }
                remember(previous, pixel);
            }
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
    PixelBytes previous{0, 0, 0};
    int removed = horizontalPass(bitmap, width, height, previous);
    removed += verticalPass(bitmap, width, height, previous, afterColumn);
    return removed;
}

}  // namespace kamiro
