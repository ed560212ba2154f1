/*
 * Writes one looked-up grey over all three channels of each pixel, once the whole area has been
 * checked.
 */
#include "greyscale.h"

#include "colour/color_lookup.h"
#include "pixel_area.h"
#include "platform/row_bands.h"

namespace kamiro {

void turnRowGrey(std::uint8_t* row, int width) {
    std::uint8_t* p = row;
    for (int x = 0; x < width; ++x, p += 3) {
        // The bytes go in last to first, the reverse of their order in memory.
        const std::uint8_t grey = GrayScaleLookup::indexOf(p[2], p[1], p[0]);
        p[0] = p[1] = p[2] = grey;
    }
}

void turnGrey(Bitmap& picture) {
    const int width = picture.width();
    pipeline_detail::requirePixelArea(picture, width, picture.height());
    // No row reads another, so the bands may run in any order.
    forEachRowBand(picture.height(), [&picture, width](int first, int end) {
        for (int y = first; y < end; ++y) {
            turnRowGrey(picture.row(y), width);
        }
    });
}

}  // namespace kamiro
