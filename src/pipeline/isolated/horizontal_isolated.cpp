#include "horizontal_isolated.h"

#include <algorithm>

#include "isolated_rule.h"
#include "pipeline/pixel_area.h"

namespace kamiro::pipeline_detail {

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

}  // namespace kamiro::pipeline_detail
