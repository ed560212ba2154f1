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

BoundaryWalk::BoundaryWalk(const Bitmap& poster)
    : width_(poster.width()), height_(poster.height()) {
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

std::vector<ColourBoundaries> BoundaryWalk::findBoundaries(const PosterColours& colours) const {
    const auto stride = static_cast<CrackId>(width_) + 1;
    // Four bits a corner: the cracks leaving it that a walk has taken.
    std::vector<std::uint8_t> taken(static_cast<std::size_t>(stride) *
                                    (static_cast<std::size_t>(height_) + 1));
    const auto take = [&](int x, int y, int dir) {
        taken[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] |=
            static_cast<std::uint8_t>(1u << dir);
    };
    FoundBoundaries found(colours.size());
    const auto follow = [&](int x, int y, int dir, PixelColour face, FaceLabels::Label label) {
        if (taken[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] &
            (1u << dir)) {
            return;
        }
        const CrackId crack = ((static_cast<CrackId>(y) * stride + static_cast<CrackId>(x)) << 2) |
                              static_cast<CrackId>(dir);
        std::uint64_t cracks = 0;
        take(x, y, dir);
        walkCracks(crack, [&](int cx, int cy, int, int next) {
            take(cx, cy, next);
            ++cracks;
        });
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
