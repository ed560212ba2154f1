#include "vector/boundary_walk.h"

#include <algorithm>

#include "vector/found_boundaries.h"

namespace kamiro::vector {

namespace {

constexpr int kStepX[4] = {1, 0, -1, 0};
constexpr int kStepY[4] = {0, 1, 0, -1};
// Offsets from a corner to the pixel on the right of a crack leaving it (the face's side) and on
// its left, per direction.
constexpr int kRightX[4] = {0, -1, -1, 0};
constexpr int kRightY[4] = {0, 0, -1, -1};
constexpr int kLeftX[4] = {0, 0, -1, -1};
constexpr int kLeftY[4] = {-1, 0, 0, -1};

}  // namespace

BoundaryWalk::BoundaryWalk(const Bitmap& poster, PixelColour outline)
    : width_(poster.width()), height_(poster.height()), outline_(outline) {
    rows_.reserve(static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        rows_.push_back(poster.row(y));
    }
}

bool BoundaryWalk::isJunction(int x, int y) const {
    if ((x == 0 || x == width_) && (y == 0 || y == height_)) {
        return true;
    }
    const PixelColour upLeft = colourAt(x - 1, y - 1);
    const PixelColour upRight = colourAt(x, y - 1);
    const PixelColour downLeft = colourAt(x - 1, y);
    const PixelColour downRight = colourAt(x, y);
    const int cracks = (upLeft != upRight) + (downLeft != downRight) + (upLeft != downLeft) +
                       (upRight != downRight);
    return cracks >= 3 && (cracks == 3 || joinedDiagonal(x, y) == kOutside);
}

void BoundaryWalk::cutIntoBands(std::vector<PixelColour> colours, int bandHeight) {
    cut_ = std::move(colours);
    bandHeight_ = std::max(bandHeight, (height_ + kMaxBands - 1) / kMaxBands);
}

PixelColour BoundaryWalk::joinedDiagonal(int x, int y) const {
    const PixelColour upLeft = colourAt(x - 1, y - 1);
    const PixelColour upRight = colourAt(x, y - 1);
    const PixelColour downLeft = colourAt(x - 1, y);
    const PixelColour downRight = colourAt(x, y);
    const bool falling = upLeft == downRight && upLeft != upRight && upLeft != downLeft;
    const bool rising = upRight == downLeft && upRight != upLeft && upRight != downRight;
    if (falling && rising) {
        // The outline colour runs on wherever it is drawn: its pixels are 8-connected and every
        // other colour 4-connected beside them.
        if (pictureColour(upLeft) == outline_ || pictureColour(upRight) == outline_) {
            return pictureColour(upLeft) == outline_ ? upLeft : upRight;
        }
        // The rarer colour in the 4 x 4 pixels round the corner is the thin one that runs on;
        // at a tie, the smaller value.
        int balance = 0;
        for (int v = y - 2; v < y + 2; ++v) {
            for (int u = x - 2; u < x + 2; ++u) {
                const PixelColour c = colourAt(u, v);
                balance += (c == upLeft) - (c == upRight);
            }
        }
        return balance < 0 || (balance == 0 && upLeft < upRight) ? upLeft : upRight;
    }
    if (falling) {
        return upLeft;
    }
    return rising ? upRight : kOutside;
}

template <class OnCorner>
void BoundaryWalk::walkCracks(CrackId start, OnCorner&& onCorner) const {
    const auto stride = static_cast<CrackId>(width_) + 1;
    const int startDir = static_cast<int>(start & 3);
    const int startX = static_cast<int>((start >> 2) % stride);
    const int startY = static_cast<int>((start >> 2) / stride);
    const PixelColour face = colourAt(startX + kRightX[startDir], startY + kRightY[startDir]);
    int x = startX;
    int y = startY;
    int dir = startDir;
    do {
        x += kStepX[dir];
        y += kStepY[dir];
        // The face goes on ahead on the right: straight on, or round the corner to the left when
        // the pixel ahead on the left is the face's too; else the boundary turns right, unless the
        // face goes on diagonally through a joined corner.
        int next = (dir + 1) & 3;
        const bool aheadLeft = colourAt(x + kLeftX[dir], y + kLeftY[dir]) == face;
        if (colourAt(x + kRightX[dir], y + kRightY[dir]) == face) {
            next = aheadLeft ? (dir + 3) & 3 : dir;
        } else if (aheadLeft && joinedDiagonal(x, y) == face) {
            next = (dir + 3) & 3;
        }
        onCorner(x, y, dir, next);
        dir = next;
    } while (x != startX || y != startY || dir != startDir);
}

std::vector<ColourBoundaries> BoundaryWalk::findBoundaries(const PosterColours& colours,
                                                           std::span<std::uint64_t> specks) const {
    const auto stride = static_cast<CrackId>(width_) + 1;
    // Four bits a corner: the cracks leaving it that a walk has taken.
    std::vector<std::uint8_t> taken(static_cast<std::size_t>(stride) *
                                    (static_cast<std::size_t>(height_) + 1));
    const auto take = [&](int x, int y, int dir) {
        taken[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] |=
            static_cast<std::uint8_t>(1u << dir);
    };
    FoundBoundaries found(colours.size());
    std::vector<CycleCorner> speckSides;
    const auto follow = [&](int x, int y, int dir, PixelColour face, FaceLabels::Label label) {
        if (taken[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] &
            (1u << dir)) {
            return;
        }
        const auto crackAt = [&](int cx, int cy, int d) {
            return ((static_cast<CrackId>(cy) * stride + static_cast<CrackId>(cx)) << 2) |
                   static_cast<CrackId>(d);
        };
        const CrackId crack = crackAt(x, y, dir);
        std::uint64_t cracks = 0;
        // Whether only a face of the outline colour lies beyond the boundary, twice the area it
        // goes round, and its vertical cracks while it is short enough for a speck's.
        bool alone = dir == 0 && speckPixels_ > 0 &&
                     pictureColour(colourAt(x + kLeftX[0], y + kLeftY[0])) == outline_;
        std::int64_t area = 0;
        const auto mostSpeckCracks = 2 * static_cast<std::uint64_t>(speckPixels_) + 2;
        take(x, y, dir);
        walkCracks(crack, [&](int cx, int cy, int d, int next) {
            take(cx, cy, next);
            ++cracks;
            alone = alone && cracks <= mostSpeckCracks && !isJunction(cx, cy);
            if (alone && kStepX[d] == 0) {
                area += kStepY[d] * 2 * cx;
                speckSides.push_back({cx, kStepY[d] > 0 ? cy - 1 : cy, false});
            }
        });
        const bool speck = alone && area <= 2 * static_cast<std::int64_t>(speckPixels_) &&
                           fillsItsBoundary(speckSides, face);
        speckSides.clear();
        if (speck && !specks.empty()) {
            specks[static_cast<std::size_t>(area / 2)] += static_cast<std::uint64_t>(area / 2);
        } else if (speck) {
            // Its hole in the outline colour runs back along the same cracks from the other end of
            // the speck's top crack.
            walkCracks(crackAt(x + 1, y, 2),
                       [&](int cx, int cy, int, int next) { take(cx, cy, next); });
            return;
        }
        found.add(colours.indexOf(pictureColour(face)), crack, label, cracks);
    };
    // The faces of the row above and of this row, as labels.
    std::vector<FaceLabels::Label> above(static_cast<std::size_t>(width_));
    std::vector<FaceLabels::Label> here(static_cast<std::size_t>(width_));
    // Every boundary has a topmost horizontal crack: an outer boundary with its face below it, the
    // boundary of a hole with its face above.
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = rows_[y];
        const std::uint8_t* up = y > 0 ? rows_[y - 1] : nullptr;
        // A run of one colour is one face: one label, from the faces above it that it touches.
        for (int from = 0; from < width_;) {
            const PixelColour colour = faceColour(row, from, y);
            int to = from + 1;
            while (to < width_ && faceColour(row, to, y) == colour) {
                ++to;
            }
            RunLabel label(found.labels);
            if (up == nullptr) {
                for (int x = from; x < to; ++x) {
                    follow(x, y, 0, colour, label.get());
                }
            } else {
                // Diagonal neighbours of the face's colour are the face's where the corner joins
                // them; only the run's ends have a pixel of another colour beside them.
                if (from > 0 && faceColour(up, from, y - 1) != colour &&
                    faceColour(up, from - 1, y - 1) == colour &&
                    joinedDiagonal(from, y) == colour) {
                    label.join(above[from - 1]);
                }
                bool previous = false;
                for (int x = from; x < to; ++x) {
                    const PixelColour upColour = faceColour(up, x, y - 1);
                    const bool same = upColour == colour;
                    // The runs above carry one label each: one look-up a run.
                    if (same && (!previous || above[x] != above[x - 1])) {
                        label.join(above[x]);
                    }
                    previous = same;
                    if (!same) {
                        follow(x, y, 0, colour, label.get());
                        follow(x + 1, y, 2, upColour, above[x]);
                    }
                }
                if (to < width_ && faceColour(up, to - 1, y - 1) != colour &&
                    faceColour(up, to, y - 1) == colour && joinedDiagonal(to, y) == colour) {
                    label.join(above[to]);
                }
            }
            std::fill(here.begin() + from, here.begin() + to, label.get());
            from = to;
        }
        above.swap(here);
    }
    return found.byFace();
}

bool BoundaryWalk::besideAnother(int x, int y) const {
    const PixelColour c = colourAt(x, y);
    for (int v = y - 1; v <= y + 1; ++v) {
        for (int u = x - 1; u <= x + 1; ++u) {
            if (colourAt(u, v) != c) {
                return true;
            }
        }
    }
    return false;
}

bool BoundaryWalk::fillsItsBoundary(std::span<const CycleCorner> sides, PixelColour face) const {
    if (sides.empty()) {
        return false;
    }
    int left = width_;
    int right = 0;
    int top = height_;
    int bottom = 0;
    for (const CycleCorner& side : sides) {
        left = std::min(left, side.x);
        right = std::max(right, side.x);
        top = std::min(top, side.y);
        bottom = std::max(bottom, side.y);
    }
    // A pixel is inside where an odd number of the boundary's vertical cracks in its row lie left
    // of it.
    for (int v = top; v <= bottom; ++v) {
        for (int u = left; u < right; ++u) {
            int crossed = 0;
            for (const CycleCorner& side : sides) {
                crossed += side.y == v && side.x <= u;
            }
            if (crossed % 2 == 1 && (colourAt(u, v) != face || !besideAnother(u, v))) {
                return false;
            }
        }
    }
    return true;
}

void BoundaryWalk::walk(CrackId start, std::vector<CycleCorner>& corners) const {
    corners.clear();
    walkCracks(start, [&](int x, int y, int dir, int next) {
        const bool junction = isJunction(x, y);
        if (junction || dir != next) {
            corners.push_back({x, y, junction});
        }
    });
    // The walk meets its first corner last; outlines read better starting there.
    if (corners.size() > 1) {
        const auto stride = static_cast<CrackId>(width_) + 1;
        const CycleCorner& last = corners.back();
        if (static_cast<CrackId>(last.y) * stride + static_cast<CrackId>(last.x) == start >> 2) {
            std::rotate(corners.begin(), corners.end() - 1, corners.end());
        }
    }
}

}  // namespace kamiro::vector
