#pragma once
// The colours of a finished poster in the order they first appear (rows from the top, left to
// right), with the pixels each covers. A poster carries no palette of its own, so first
// appearance is the order its colour layers are written in.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/bitmap.h"

namespace kamiro::vector {

// A pixel's colour as 0x00RRGGBB; kOutside stands for everything beyond the picture's edge.
using PixelColour = std::uint32_t;
inline constexpr PixelColour kOutside = 0xFF000000u;

// A face's colour (BoundaryWalk::colourAt) as the picture's.
inline PixelColour pictureColour(PixelColour face) {
    return face & 0xFFFFFFu;
}

inline PixelColour pixelColour(const std::uint8_t* row, int x) {
    const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
    return (static_cast<PixelColour>(p[2]) << 16) | (static_cast<PixelColour>(p[1]) << 8) | p[0];
}

class PosterColours {
  public:
    // Counts the colours of a 24-bit poster.
    explicit PosterColours(const Bitmap& poster);

    std::size_t size() const { return colours_.size(); }
    PixelColour colour(std::size_t index) const { return colours_[index]; }
    std::uint64_t area(std::size_t index) const { return areas_[index]; }
    // The index of a colour the poster has.
    std::size_t indexOf(PixelColour colour) const;

  private:
    std::vector<PixelColour> colours_;
    std::vector<std::uint64_t> areas_;
    std::unordered_map<PixelColour, std::uint32_t> index_;
};

}  // namespace kamiro::vector
