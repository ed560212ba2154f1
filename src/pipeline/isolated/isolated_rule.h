#pragma once
// The rule of the isolated-pixel removal, for every form of both passes: a pixel that differs
// from the previous colour while the next pixel (right of it along a row, below it down a
// column) has that colour is isolated, and takes its left neighbour's colour.

#include <cstdint>

namespace kamiro::pipeline_detail {

// 1 when the pixel of colour value is replaced, 0 when it stays; colours as packed pixel values.
// Without a branch: in a photo the colours change too often to be guessed.
inline std::uint32_t isolated(std::uint32_t value, std::uint32_t previous, std::uint32_t next) {
    return static_cast<std::uint32_t>(value != previous) &
           static_cast<std::uint32_t>(next == previous);
}

}  // namespace kamiro::pipeline_detail
