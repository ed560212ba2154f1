// The smoothing stage: the run's picture smoothed before the reduction reads it.

#include <utility>

#include "run_steps.h"
#include "smoothing.h"

namespace kamiro::pipeline_detail {

SmoothedPicture::SmoothedPicture(RunObjects& objects, int reach, bool keepPicture)
    : objects_(objects), kept_(keepPicture) {
    palettes_ = std::exchange(objects.quantizedPalettes, {});
    firstColours_ = std::exchange(objects.firstColours, {});
    if (!kept_) {
        // Nothing looks at the picture as loaded again: it is smoothed where it is.
        palettes_.clear();
        firstColours_.clear();
        smoothInPlace(objects.loadedBitmap, reach);
        return;
    }
    Bitmap smoothed = smoothPicture(objects.loadedBitmap, reach);
    smoothed.setTransparent(objects.loadedBitmap.transparent(),
                            objects.loadedBitmap.transparentColor());
    loaded_ = std::exchange(objects.loadedBitmap, std::move(smoothed));
}

SmoothedPicture::~SmoothedPicture() {
    if (!kept_) {
        return;
    }
    objects_.loadedBitmap = std::move(loaded_);
    objects_.quantizedPalettes = std::move(palettes_);
    objects_.firstColours = std::move(firstColours_);
}

}  // namespace kamiro::pipeline_detail
