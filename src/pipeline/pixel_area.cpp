/*
 * Stops a pixel pass before its first write when the bitmap cannot hold the area it will walk.
 */
#include "pixel_area.h"

#include "platform/errors.h"

namespace kamiro::pipeline_detail {

void requirePixelArea(const Bitmap& bitmap, int width, int height) {
    if (height <= 0) {
        return;
    }
    if (height > bitmap.height()) {
        throw EInvalidGraphicOperation(messages::kScanLineOutOfRange);
    }
    // With no columns to walk, the pixel format does not matter.
    if (width > 0 && (width > bitmap.width() || bitmap.pixelFormat() != PixelFormat::pf24bit)) {
        throw EInvalidGraphicOperation("Pixel pass needs a 24-bit bitmap of at least its size");
    }
}

}  // namespace kamiro::pipeline_detail
