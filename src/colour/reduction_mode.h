#pragma once
#include <cstdint>

namespace kamiro {

// The palette a true-colour bitmap is reduced to. A plain byte: values above 9 are stored
// unchecked and give an empty result.
using ReductionMode = std::uint8_t;

inline constexpr ReductionMode ReduceNone = 0;
inline constexpr ReductionMode ReduceSystemColors = 1;
inline constexpr ReductionMode ReduceHalftone = 2;
inline constexpr ReductionMode ReduceWindowsGray = 3;
inline constexpr ReductionMode ReduceMonochrome = 4;
inline constexpr ReductionMode ReduceGrayScale = 5;
inline constexpr ReductionMode ReduceNetscape = 6;
inline constexpr ReductionMode ReduceQuantize = 7;
inline constexpr ReductionMode ReduceQuantizeSystem = 8;
inline constexpr ReductionMode ReduceCustomPalette = 9;

using DitherMode = std::uint8_t;
inline constexpr DitherMode DitherNearest = 0;

}  // namespace kamiro
