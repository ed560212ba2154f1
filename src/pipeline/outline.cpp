#include "outline.h"

#include <cstdint>
#include <optional>

#include "pixel_area.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

using pipeline_detail::pixelAt;
using pipeline_detail::samePixel;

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
            pipeline_detail::copyPixel(pixelAt(target, x), outline);
        }
    }
}

}  // namespace

void drawOutline(Bitmap& target, const Bitmap& source, RgbValue outlineColor) {
    if (target.width() != source.width() || target.height() != source.height()) {
        throw EInvalidGraphicOperation("Outline needs a source of the target's size");
    }
    // Drawing onto the source itself must not let marks feed the comparisons.
    std::optional<Bitmap> ownCopy;
    if (&target == &source) {
        ownCopy.emplace(source.clone());
    }
    const Bitmap& from = ownCopy ? *ownCopy : source;
    const int width = target.width();
    const int height = target.height();
    pipeline_detail::requirePixelArea(target, width, height);
    pipeline_detail::requirePixelArea(from, width, height);
    std::uint8_t outline[3];
    storePixel(outline, outlineColor);
    // Marks go to the target only and every comparison reads the source: rows in any order.
    forEachRowBand(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* below = y + 1 < height ? from.row(y + 1) : nullptr;
            outlineRow(target.row(y), from.row(y), below, width, outline);
        }
    });
}

}  // namespace kamiro
