/*
 * Blends pixels that carry alpha over white, and reorders red-green-blue rows to the
 * blue-green-red of a bitmap.
 */
#include "io/alpha_over_white.h"

namespace kamiro {

void compositeOverWhite(Bitmap& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.row(y);
        for (int x = 0; x < picture.width(); ++x, p += 4) {
            // Sample 100 at alpha 128 becomes 177; alpha 0 gives 255. The alpha byte itself keeps
            // its value.
            const unsigned a = p[3];
            p[0] = overWhite(p[0], a);
            p[1] = overWhite(p[1], a);
            p[2] = overWhite(p[2], a);
        }
    }
}

void rgbaRowOverWhite(const std::uint8_t* rgba, int width, std::uint8_t* bgr) {
    for (int x = 0; x < width; ++x, rgba += 4, bgr += 3) {
        const unsigned a = rgba[3];
        bgr[0] = overWhite(rgba[2], a);
        bgr[1] = overWhite(rgba[1], a);
        bgr[2] = overWhite(rgba[0], a);
    }
}

// The rows must not overlap: in place, blue would overwrite red before it is read.
void rgbRowToBgr(const std::uint8_t* rgb, int width, std::uint8_t* bgr) {
    for (int x = 0; x < width; ++x, rgb += 3, bgr += 3) {
        bgr[0] = rgb[2];
        bgr[1] = rgb[1];
        bgr[2] = rgb[0];
    }
}

}  // namespace kamiro
