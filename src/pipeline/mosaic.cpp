#include "mosaic.h"

#include <algorithm>
#include <cstdint>

#include "pixel_area.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

using pipeline_detail::copyPixel;
using pipeline_detail::pixelAt;

// One row of a band: every tile takes the pixel of the colour row at its first column. In the
// colour row itself that pixel is read before its tile is written, and no tile writes into
// another tile's first column, so every tile sees the value from before the pass.
void tileRow(std::uint8_t* row, const std::uint8_t* colorRow, int width, int tileSize) {
    // 64-bit steps: a large tile size must not overflow the column count.
    for (std::int64_t left = 0; left < width; left += tileSize) {
        const std::uint8_t* source = pixelAt(colorRow, static_cast<int>(left));
        const std::uint8_t color[3] = {source[0], source[1], source[2]};
        const int right = static_cast<int>(std::min<std::int64_t>(width, left + tileSize));
        for (std::uint8_t* p = pixelAt(row, static_cast<int>(left)); p != pixelAt(row, right);
             p += 3) {
            copyPixel(p, color);
        }
    }
}

}  // namespace

void mosaicTiles(Bitmap& bitmap, int tileSize) {
    bitmap.row(0);  // an empty picture fails here, before anything is written
    if (tileSize < 1) {
        throw EInvalidGraphicOperation("Mosaic tile size must be at least 1");
    }
    const int width = bitmap.width();
    const int height = bitmap.height();
    pipeline_detail::requirePixelArea(bitmap, width, height);
    for (std::int64_t band = 0; band < height; band += tileSize) {
        const std::uint8_t* colorRow = bitmap.row(static_cast<int>(band));
        const int bandEnd = static_cast<int>(std::min<std::int64_t>(height, band + tileSize));
        for (int y = static_cast<int>(band); y < bandEnd; ++y) {
            tileRow(bitmap.row(y), colorRow, width, tileSize);
        }
    }
}

}  // namespace kamiro
