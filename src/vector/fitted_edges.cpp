/*
 * Sorts a colour's edges into those to fit, those to fit and store, and those whose stored outline
 * can be reused. use() judges by the colour across the edge's first crack, and key() names the
 * entry that keep() fills and take() empties. The answers hold only if startColour() runs before
 * each colour's edges, in ascending index.
 */
#include "vector/fitted_edges.h"

#include <utility>

namespace kamiro::vector {

namespace {

// Offsets from a corner to the pixel on the left of a crack leaving it, per direction: across the
// boundary from the face, which lies on its right.
constexpr int kLeftX[4] = {0, 0, -1, -1};
constexpr int kLeftY[4] = {-1, 0, 0, -1};

}  // namespace

FittedEdges::FittedEdges(const BoundaryWalk& walk, const PosterColours& colours,
                         const std::vector<bool>& written)
    : walk_(walk), colours_(colours), written_(written) {}

FittedEdges::Use FittedEdges::use(std::span<const CycleCorner> walked) const {
    if (walked.size() < kKeptCorners) {
        return Use::Fit;
    }
    const int d = direction(walked[0], walked[1]);
    const PixelColour across = walk_.colourAt(walked[0].x + kLeftX[d], walked[0].y + kLeftY[d]);
    if (across == kOutside) {
        return Use::Fit;
    }
    const std::size_t other = colours_.indexOf(pictureColour(across));
    if (!written_[other]) {
        return Use::Fit;
    }
    // With current_ at 2, neighbour 5 is still to come and will want the edge; neighbour 1 has had
    // its turn.
    return other > current_ ? Use::FitAndKeep : Use::Take;
}

std::uint64_t FittedEdges::key(std::span<const CycleCorner> edge) {
    const CycleCorner& a = edge[0];
    // Direction fills bits 0-1, x bits 2-33, y the rest, so y must stay below 2^30 for keys to be
    // unique.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.y)) << 34) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.x)) << 2) |
           static_cast<std::uint64_t>(direction(a, edge[1]));
}

bool FittedEdges::take(std::uint64_t key, Outline& fitted) {
    const auto it = kept_.find(key);
    if (it == kept_.end()) {
        return false;
    }
    fitted = std::move(it->second);
    // Erasing destroys the entry, so the move comes first.
    kept_.erase(it);
    return true;
}

void FittedEdges::keep(std::uint64_t key, const Outline& fitted) {
    Outline& kept = kept_[key];
    kept.start = fitted.start;
    kept.pieces.assign(fitted.pieces.begin(), fitted.pieces.end());
}

}  // namespace kamiro::vector
