#include "vector/poster_trace.h"

#include "vector/boundary_outline.h"

namespace kamiro::vector {

PosterTrace::PosterTrace(const Bitmap& poster, TraceMode mode)
    : mode_(mode), walk_(poster), colours_(poster) {
    boundaries_ = walk_.findBoundaries(colours_);
    bool markShown = false;
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        if (poster.transparent() && colours_.colour(i) == poster.transparentColor()) {
            markShown = true;
        } else {
            layers_.push_back(i);
        }
    }
    if (!markShown && !layers_.empty()) {
        std::size_t commonest = layers_.front();
        for (const std::size_t i : layers_) {
            if (colours_.area(i) > colours_.area(commonest)) {
                commonest = i;
            }
        }
        underlay_ = colours_.colour(commonest);
    }
}

void PosterTrace::forEachOutline(std::size_t colour,
                                 const std::function<void(const Outline&)>& use) const {
    std::vector<CycleCorner> corners;
    Outline outline;
    for (const CrackId start : boundaries_[colour]) {
        walk_.walk(start, corners);
        outlineOf(corners, mode_, outline);
        use(outline);
    }
}

}  // namespace kamiro::vector
