#pragma once
// The nearest-colour engine: maps each pixel on its own through a lookup, walking the rows in
// alternating direction (left to right on rows 0, 2, 4 …, right to left on rows 1, 3, 5 …).

#include <cstdint>

#include "color_lookup.h"

namespace kamiro {

class DitherEngine {
  public:
    // The engine does not own the lookup.
    DitherEngine(int rowLength, ColorLookup& lookup) : mapping_(&lookup), rowLength_(rowLength) {}
    virtual ~DitherEngine() = default;
    DitherEngine(const DitherEngine&) = delete;
    DitherEngine& operator=(const DitherEngine&) = delete;

    int step() const { return step_; }
    int position() const { return position_; }
    int rowLength() const { return rowLength_; }
    ColorLookup& mapping() const { return *mapping_; }

    // Maps one pixel and moves on by one step.
    virtual std::uint8_t mapPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                  std::uint8_t& outRed, std::uint8_t& outGreen,
                                  std::uint8_t& outBlue);
    // Turns round: the next row starts at its far end in the new direction.
    virtual void endRow();

    void advance() { position_ += step_; }

  protected:
    int step_ = 1;
    int position_ = 0;
    ColorLookup* mapping_;
    int rowLength_;
};

}  // namespace kamiro
