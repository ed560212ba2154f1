#include "isolated_pixels.h"

#include <array>
#include <cstdint>

#include "pixel_area.h"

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

int horizontalPass(Bitmap& bitmap, int width, int height, PixelBytes& previous) {
    int removed = 0;
    for (int y = 1; y < height; ++y) {
        std::uint8_t* row = bitmap.row(y);
        for (int x = 1; x < width; ++x) {
            std::uint8_t* pixel = pixelAt(row, x);
            if (!samePixel(pixel, previous.data()) && x <= width - 2 &&
                samePixel(pixelAt(row, x + 1), previous.data())) {
                copyPixel(pixel, pixelAt(row, x - 1));
                ++removed;
            }
            remember(previous, pixel);
        }
    }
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
