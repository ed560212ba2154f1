#pragma once
// The horizontal half of the isolated-pixel removal, one row span at a time, for the passes that
// walk whole rows and for the one that walks column strips down the rows.

#include <cstdint>

namespace kamiro::pipeline_detail {

// Columns [first, end) of a 24-bit row of width pixels (1 <= first <= end <= width), the previous
// colour carried in and out (as a packed pixel value). A pixel that differs from the previous
// colour while its right neighbour has that colour takes its left neighbour's colour; the last
// column is never replaced. Past column 1 the left neighbour's colour is the previous colour, so
// a span reads nothing left of first. Returns the pixels replaced.
int horizontalSpan(std::uint8_t* row, int first, int end, int width, std::uint32_t& previous);

}  // namespace kamiro::pipeline_detail
