// The smoothing stage: the picture smoothed before the reduction reads it.

#include <utility>

#include "run_steps.h"
#include "smoothing.h"

namespace kamiro::pipeline_detail {

SmoothedPicture::SmoothedPicture(RunObjects& objects, int reach, Road road) : objects_(objects) {
    if (road == Road::Rows) {
        objects.quantizedPalettes.clear();
        objects.firstColours.clear();
        smoothInPlace(objects.loadedBitmap, reach);
        return;
    }
    own_ = std::make_unique<RunObjects>();
    own_->reducerImage = std::make_unique<IndexedImage>();
    own_->loadedBitmap = smoothPicture(objects.loadedBitmap, reach);
    own_->loadedBitmap.setTransparent(objects.loadedBitmap.transparent(),
                                      objects.loadedBitmap.transparentColor());
    // The last run's result block is drawn into again where it fits.
    own_->resultBitmap = std::move(objects.resultBitmap);
}

SmoothedPicture::~SmoothedPicture() {
    if (own_) {
        objects_.resultBitmap = std::move(own_->resultBitmap);
    }
}

}  // namespace kamiro::pipeline_detail
