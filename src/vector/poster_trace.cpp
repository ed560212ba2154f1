#include "vector/poster_trace.h"

#include <algorithm>

#include "vector/boundary_outline.h"
#include "vector/vector_poster.h"

namespace kamiro::vector {

PosterTrace::PosterTrace(const Bitmap& poster, TraceMode mode, std::uint64_t mostCracksAFace,
                         PixelColour outline)
    // The exact trace keeps the rarer colour joined at every checkerboard corner: joining the
    // outline colour there parts the colour beside it into more shapes than it saves, and only
    // the smooth trace leaves out the specks that then come apart.
    : mode_(mode),
      walk_(poster, mode == TraceMode::Smooth ? outline : kOutside),
      colours_(poster),
      fitted_(walk_, colours_, written_) {
    if (mode == TraceMode::Smooth && outline != kOutside) {
        leaveOutSpecks();
    }
    findBoundaries(mostCracksAFace);
    bool markShown = false;
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        if (poster.transparent() && colours_.colour(i) == poster.transparentColor()) {
            markShown = true;
        } else {
            layers_.push_back(i);
        }
    }
    written_.assign(colours_.size(), false);
    for (const std::size_t i : layers_) {
        written_[i] = true;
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

void PosterTrace::leaveOutSpecks() {
    std::uint64_t specks[BoundaryWalk::kMostSpeckPixels + 1] = {};
    walk_.leaveOutSpecks(BoundaryWalk::kMostSpeckPixels);
    walk_.findBoundaries(colours_, specks);
    // The largest specks whose pixels, with those of all smaller ones, stay within the share.
    const std::uint64_t most = static_cast<std::uint64_t>(walk_.width()) *
                               static_cast<std::uint64_t>(walk_.height()) / kSpeckShare;
    int size = 0;
    std::uint64_t pixels = 0;
    while (size < BoundaryWalk::kMostSpeckPixels && pixels + specks[size + 1] <= most) {
        ++size;
        pixels += specks[size];
    }
    walk_.leaveOutSpecks(size);
}

void PosterTrace::findBoundaries(std::uint64_t mostCracksAFace) {
    boundaries_ = walk_.findBoundaries(colours_);
    std::vector<PixelColour> cut;
    int bandHeight = walk_.height();
    std::size_t cutBefore = 0;
    for (int round = 0; round < kCutRounds; ++round) {
        std::uint64_t largest = 0;
        bool more = false;
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const PixelColour colour = colours_.colour(i);
            if (boundaries_[i].largestFace > mostCracksAFace) {
                largest = std::max(largest, boundaries_[i].largestFace);
                if (std::find(cut.begin(), cut.end(), colour) == cut.end()) {
                    cut.push_back(colour);
                }
                more = true;
            }
        }
        if (!more || bandHeight <= 1) {
            return;
        }
        // Twice the bands that would share the largest face (or piece of a face) out evenly: a
        // face's cracks seldom are spread evenly over its rows.
        const auto even = static_cast<std::uint64_t>(bandHeight) * mostCracksAFace / largest;
        bandHeight = std::max(1, static_cast<int>(even / 2));
        const int before = walk_.bandHeight();
        walk_.cutIntoBands(cut, bandHeight);
        if (walk_.bandHeight() == before && cut.size() == cutBefore) {
            // The bands can get no thinner: what is left over stays as it is.
            return;
        }
        cutBefore = cut.size();
        boundaries_.clear();
        boundaries_ = walk_.findBoundaries(colours_);
    }
}

void PosterTrace::forEachOutline(std::size_t colour,
                                 const std::function<void(const Outline&, bool startsFace)>& use) {
    std::vector<CycleCorner> corners;
    Outline outline;
    fitted_.startColour(colour);
    const ColourBoundaries& boundaries = boundaries_[colour];
    std::size_t face = 0;
    for (std::size_t i = 0; i < boundaries.starts.size(); ++i) {
        const bool startsFace =
            face < boundaries.faceStarts.size() && boundaries.faceStarts[face] == i;
        face += startsFace;
        walk_.walk(boundaries.starts[i], corners);
        outlineOf(corners, mode_, &fitted_, outline);
        use(outline, startsFace);
    }
    boundaries_[colour] = {};
}

PosterTrace tracePoster(const Bitmap& poster, const VectorSettings& settings) {
    const PixelColour outline =
        settings.outlineColor ? static_cast<PixelColour>(redOf(*settings.outlineColor)) << 16 |
                                    static_cast<PixelColour>(greenOf(*settings.outlineColor)) << 8 |
                                    blueOf(*settings.outlineColor)
                              : kOutside;
    return PosterTrace(poster, settings.trace, PosterTrace::kMostCracksAFace, outline);
}

}  // namespace kamiro::vector
