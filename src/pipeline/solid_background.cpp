/*
 * Paints a bitmap in one flat colour, adjusted first so that outlines drawn later stay visible.
 */
#include "solid_background.h"

namespace kamiro {

Rect fillBackground(Bitmap& bitmap, int width, int height, RgbValue& backgroundColor,
                    RgbValue outlineColor) {
    const Rect backgroundRect{0, 0, width - 1, height - 1};
    backgroundColor = visibleBackground(backgroundColor, outlineColor);
    fillRect(bitmap, backgroundRect, backgroundColor);
    return backgroundRect;
}

RgbValue visibleBackground(RgbValue backgroundColor, RgbValue outlineColor) {
    // The swap cannot hit the outline again: 0xFFFFFF is odd, so no colour is half of it.
    return backgroundColor == outlineColor ? kWhite - outlineColor : backgroundColor;
}

}  // namespace kamiro
