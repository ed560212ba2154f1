#pragma once
// The boundaries of a poster's regions on the grid of pixel corners. A region (face) is a set of
// pixels of one colour joined through their sides, and through a corner where two pixels of one
// colour touch diagonally beside two of other colours: a one-pixel line running diagonally (an
// outline) stays one line. Where two colours touch diagonally at a corner in both directions (a
// checkerboard), the colour that is rarer round the corner is joined and the other parted, so
// only one ever crosses, unless one of the two is the poster's outline colour: its pixels are
// joined wherever they touch diagonally, so that a one-pixel outline along a slanting edge stays
// one shape, and the other colour is parted there. No boundary crosses itself or another, and
// both faces beside a crack see the same crack.
//
// A boundary is walked crack by crack with its face on the right (on screen, y pointing down):
// outer boundaries run clockwise, the boundaries of holes anticlockwise, so holes stay holes under
// either fill rule. Junctions are the corners where three or more faces meet, the picture's edge
// counting as one, and the picture's four corners; the boundary between two junctions is an edge
// that both its faces share. A joined diagonal corner is no junction: the boundaries on its two
// sides only pass it.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/bitmap.h"
#include "vector/face_labels.h"
#include "vector/poster_colours.h"

namespace kamiro::vector {

// A directed crack: the index of its starting corner (y · (width + 1) + x) times four plus its
// direction (0 right, 1 down, 2 left, 3 up).
using CrackId = std::uint64_t;

// One colour's boundaries face by face: each face's outer boundary, then the boundaries of its
// holes, so that a writer can keep a face's boundaries together.
struct ColourBoundaries {
    std::vector<CrackId> starts;            // the first crack of each boundary
    std::vector<std::uint32_t> faceStarts;  // where in starts each face's boundaries begin
    std::uint64_t largestFace = 0;          // the most cracks round one face
};

// A corner of a boundary where it turns or passes a junction.
struct CycleCorner {
    std::int32_t x;
    std::int32_t y;
    bool junction;
};

// The direction of the straight step from one corner to the next, numbered as a crack's.
inline int direction(const CycleCorner& from, const CycleCorner& to) {
    if (to.x != from.x) {
        return to.x > from.x ? 0 : 2;
    }
    return to.y > from.y ? 1 : 3;
}

class BoundaryWalk {
  public:
    // outline: the colour of the poster's outlines, kOutside for none.
    explicit BoundaryWalk(const Bitmap& poster, PixelColour outline = kOutside);

    int width() const { return width_; }
    int height() const { return height_; }
    // The colour of the face pixel (x, y) belongs to: the pixel's colour, told apart by band
    // where its colour is cut into bands.
    PixelColour colourAt(int x, int y) const {
        return x < 0 || y < 0 || x >= width_ || y >= height_ ? kOutside
                                                             : faceColour(rows_[y], x, y);
    }
    // From now on the faces of these colours end at the lines between bands of bandHeight rows
    // (or more, so that there are at most kMaxBands): as if each band had a colour of its own, so
    // that no face of them is larger than a band. Cut edges of other colours get a junction where
    // they cross such a line, and the walks, the junctions and the joined diagonals all agree.
    void cutIntoBands(std::vector<PixelColour> colours, int bandHeight);
    static constexpr int kMaxBands = 127;
    // The rows of a band since the last cut; 0 before any.
    int bandHeight() const { return bandHeight_; }
    // From now on a thin face of at most this many pixels that the outline colour surrounds alone
    // is left out, and so is its hole in the outline colour, which then covers it: a one-pixel
    // outline round a jagged edge pinches off thousands of such specks, each one shape and one
    // hole more for a cutter. 0 (the start) keeps every face.
    void leaveOutSpecks(int mostPixels) { speckPixels_ = mostPixels; }
    // The most pixels of a speck. Only specks whose every pixel touches another colour are left
    // out, so that the smooth trace still changes boundary pixels only.
    static constexpr int kMostSpeckPixels = 16;
    bool isJunction(int x, int y) const;
    // The colour whose two diagonal pixels are joined at corner (x, y); kOutside for none.
    PixelColour joinedDiagonal(int x, int y) const;

    // Every boundary of every face, each found once: per colour (in the order of colours), the
    // faces in the order a scan from the top row meets them, each with its boundaries in the
    // order the scan meets them (the outer one first).
    // With specks to count (leaveOutSpecks), specks are kept and counted instead: their pixels
    // by size, specks[n] for the specks of n pixels (specks needs kMostSpeckPixels + 1 places).
    std::vector<ColourBoundaries> findBoundaries(const PosterColours& colours,
                                                 std::span<std::uint64_t> specks = {}) const;

    // The corners of the boundary that starts with crack start, in walking order from the corner
    // the crack starts from (listed when the boundary turns or meets a junction there).
    void walk(CrackId start, std::vector<CycleCorner>& corners) const;

  private:
    PixelColour faceColour(const std::uint8_t* row, int x, int y) const {
        const PixelColour c = pixelColour(row, x);
        if (cut_.empty()) {
            return c;
        }
        for (const PixelColour cut : cut_) {
            if (cut == c) {
                return c | static_cast<PixelColour>(y / bandHeight_) << 24;
            }
        }
        return c;
    }
    // Whether every pixel inside a boundary, given by its vertical cracks (x, and the row as y),
    // is of the face's colour (a face without holes) and beside another colour (a face a pixel or
    // two thin, whose every pixel is a boundary pixel).
    bool besideAnother(int x, int y) const;
    bool fillsItsBoundary(std::span<const CycleCorner> sides, PixelColour face) const;
    template <class OnCorner>
    void walkCracks(CrackId start, OnCorner&& onCorner) const;

    int width_;
    int height_;
    std::vector<const std::uint8_t*> rows_;
    PixelColour outline_;
    std::vector<PixelColour> cut_;
    int bandHeight_ = 0;
    int speckPixels_ = 0;
};

}  // namespace kamiro::vector
