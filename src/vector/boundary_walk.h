#pragma once
// The boundaries of a poster's regions on the grid of pixel corners. A region (face) is a set of
// pixels of one colour joined through their sides; pixels of one colour that touch only at a
// corner are separate faces that meet at that corner. So no outline ever crosses itself or
// another, and both faces beside a crack see the same crack.
//
// A boundary is walked crack by crack with its face on the right (on screen, y pointing down):
// outer boundaries run clockwise, the boundaries of holes anticlockwise, so holes stay holes under
// either fill rule. Junctions are the corners where three or more faces meet, the picture's edge
// counting as one, and the picture's four corners; the boundary between two junctions is an edge
// that both its faces share.

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "vector/poster_colours.h"

namespace kamiro::vector {

// A directed crack: the index of its starting corner (y · (width + 1) + x) times four plus its
// direction (0 right, 1 down, 2 left, 3 up).
using CrackId = std::uint64_t;

// A corner of a boundary where it turns or passes a junction.
struct CycleCorner {
    std::int32_t x;
    std::int32_t y;
    bool junction;
};

class BoundaryWalk {
  public:
    explicit BoundaryWalk(const Bitmap& poster);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelColour colourAt(int x, int y) const {
        return x < 0 || y < 0 || x >= width_ || y >= height_ ? kOutside : pixelColour(rows_[y], x);
    }
    bool isJunction(int x, int y) const;

    // Every boundary of every face, each found once: per colour (in the order of colours), the
    // first crack of each boundary in the order a scan from the top row meets them.
    std::vector<std::vector<CrackId>> findBoundaries(const PosterColours& colours) const;

    // The corners of the boundary that starts with crack start, in walking order from the corner
    // the crack starts from (listed when the boundary turns or meets a junction there).
    void walk(CrackId start, std::vector<CycleCorner>& corners) const;

  private:
    template <class OnCorner>
    void walkCracks(CrackId start, OnCorner&& onCorner) const;

    int width_;
    int height_;
    std::vector<const std::uint8_t*> rows_;
};

}  // namespace kamiro::vector
