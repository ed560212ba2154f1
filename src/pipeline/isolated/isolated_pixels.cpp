#include "isolated_pixels.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "isolated_schedules.h"
#include "pipeline/pixel_area.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace pipeline_detail {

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

// Without branches on the colours: in a photo they change too often to be guessed. A pixel whose
// right neighbour has the previous colour ends with that colour whether it differed or not.
int horizontalSpan(std::uint8_t* row, int first, int end, int width, std::uint32_t& previous) {
    int removed = 0;
    std::uint32_t prev = previous;
    const int inner = std::min(end, width - 1);  // the last column is never replaced
    int x = first;
    if (x == 1 && x < inner) {
        // Column 1's left neighbour is column 0, not the colour carried in from the row above.
        const std::uint32_t value = packedPixel(pixelAt(row, 1));
        const bool replace = isolated(value, prev, packedPixel(pixelAt(row, 2))) != 0;
        prev = replace ? packedPixel(row) : value;
        storePacked(pixelAt(row, 1), prev);
        removed += static_cast<int>(replace);
        ++x;
    }
    if (x < inner) {
        std::uint8_t* pixel = pixelAt(row, x);
        std::uint32_t value = packedPixel(pixel);
        const auto step = [&](std::uint32_t right) {
            removed += static_cast<int>(isolated(value, prev, right));
            // Replaced, or equal to the previous colour: either way it ends with that colour.
            prev = right == prev ? prev : value;
            storePacked(pixel, prev);
            value = right;
            pixel += 3;
        };
        // The wide read of the right neighbour stays inside the row but for the last column.
        for (const int wide = std::min(inner, width - 2); x < wide; ++x) {
            step(packedPixelWide(pixel + 3));
        }
        for (; x < inner; ++x) {
            step(packedPixel(pixel + 3));
        }
    }
    if (x < end) {
        prev = packedPixel(pixelAt(row, x));
    }
    previous = prev;
    return removed;
}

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

}  // namespace pipeline_detail

int removeIsolatedPixels(Bitmap& bitmap, int width, int height) {
    return pipeline_detail::removeIsolatedPixelsByRows(bitmap, width, height);
}

int removeIsolatedPixelsInOrder(Bitmap& bitmap, int width, int height,
                                const std::function<void()>& afterColumn) {
    if (width >= 2 && height >= 2) {
        pipeline_detail::requirePixelArea(bitmap, width, height);
    }
    std::uint32_t previous = 0;  // black
    const int removed = pipeline_detail::horizontalPass(bitmap, width, height, previous);
    return removed +
           pipeline_detail::verticalPassInOrder(bitmap, width, height, previous, afterColumn);
}

}  // namespace kamiro
