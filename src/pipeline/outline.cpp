#include "outline.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pixel_area.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace pipeline_detail {

// The rule of comparing the source with copies of itself shifted one pixel right (column 0 then
// meets the white of a fresh bitmap) and one pixel up (the bottom row, which that copy does not
// reach, still meets the right-shifted copy and so gets no mark of its own).
void outlineRow(std::uint8_t* target, const std::uint8_t* source, const std::uint8_t* below,
                int width, const std::uint8_t outline[3]) {
    static constexpr std::uint8_t kWhitePixel[3] = {0xFF, 0xFF, 0xFF};
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* pixel = pixelAt(source, x);
        const std::uint8_t* left = x == 0 ? kWhitePixel : pixelAt(source, x - 1);
        const bool edge =
            !samePixel(pixel, left) || (below && !samePixel(pixel, pixelAt(below, x)));
        if (edge) {
            copyPixel(pixelAt(target, x), outline);
        }
    }
}

}  // namespace pipeline_detail

namespace {

using pipeline_detail::outlineRow;

// Marks drawn onto the source itself must not feed the comparisons. Each row is compared as it
// was, from a copy taken just before its marks; the row below is still untouched, as rows go
// top-down within a band, except the first row of the next band, saved before any band starts.
void outlineInPlace(Bitmap& bitmap, int width, int height, const std::uint8_t outline[3]) {
    const int count = rowBandCount(height);
    const std::size_t rowBytes = bitmap.rowBytes();
    std::vector<std::vector<std::uint8_t>> nextBandTop(static_cast<std::size_t>(count));
    for (int k = 0; k + 1 < count; ++k) {
        int first = 0;
        int end = 0;
        rowBand(height, count, k, first, end);
        const std::uint8_t* top = bitmap.row(end);
        nextBandTop[static_cast<std::size_t>(k)].assign(top, top + rowBytes);
    }
    forEachBand(count, [&](int k) {
        int first = 0;
        int end = 0;
        rowBand(height, count, k, first, end);
        std::vector<std::uint8_t> original(rowBytes);
        for (int y = first; y < end; ++y) {
            const std::uint8_t* row = bitmap.row(y);
            std::copy(row, row + rowBytes, original.begin());
            const std::uint8_t* below = y + 1 < end      ? bitmap.row(y + 1)
                                        : y + 1 < height ? nextBandTop[static_cast<std::size_t>(k)].data()
                                                         : nullptr;
            outlineRow(bitmap.row(y), original.data(), below, width, outline);
        }
    });
}

}  // namespace

void drawOutline(Bitmap& target, const Bitmap& source, RgbValue outlineColor) {
    if (target.width() != source.width() || target.height() != source.height()) {
        throw EInvalidGraphicOperation("Outline needs a source of the target's size");
    }
    const int width = target.width();
    const int height = target.height();
    pipeline_detail::requirePixelArea(target, width, height);
    std::uint8_t outline[3];
    storePixel(outline, outlineColor);
    if (&target == &source) {
        outlineInPlace(target, width, height, outline);
        return;
    }
    pipeline_detail::requirePixelArea(source, width, height);
    // Marks go to the target only and every comparison reads the source: rows in any order.
    forEachRowBand(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* below = y + 1 < height ? source.row(y + 1) : nullptr;
            outlineRow(target.row(y), source.row(y), below, width, outline);
        }
    });
}

}  // namespace kamiro
