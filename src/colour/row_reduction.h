#pragma once
// The reduction to a palette learned while the picture was read, done in place a few rows at a
// time: each pixel takes the colour of the entry its colour cell resolves to, which is what
// reducing the picture to an indexed frame and drawing that frame back gives it. For a run that
// writes the top rows while the rows below are still to be reduced.

#include <array>
#include <cstdint>
#include <memory>

#include "colour/color_lookup.h"
#include "colour/quantized_ahead.h"
#include "platform/bitmap.h"

namespace kamiro {

class RowReduction {
  public:
    // The reduction to 2^reductionBits quantized colours when ahead holds a palette of that
    // many entries and the first colours of the picture's cells; null otherwise, and the picture
    // is reduced whole.
    static std::unique_ptr<RowReduction> of(const QuantizedAhead& ahead, int reductionBits);

    explicit RowReduction(const QuantizedAhead& ahead);

    // Rows [first, end) of source, which must be the 24-bit picture ahead was learned of, into
    // the same rows of target, a 24-bit bitmap of its size (source itself is allowed).
    void reduceRows(const Bitmap& source, Bitmap& target, int first, int end) const;
    void reduceRows(Bitmap& picture, int first, int end) const {
        reduceRows(picture, picture, first, end);
    }

  private:
    FastColorLookup lookup_;
    std::array<std::array<std::uint8_t, 3>, 256> colours_{};  // blue, green, red of each index
};

}  // namespace kamiro
