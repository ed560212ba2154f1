#pragma once
// The sequential fix-up shared by the speculative forms of the vertical isolated-pixel pass: a
// column worked from a guessed carried colour or a left column that later changed is made what
// the columns in order give.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/bitmap.h"

namespace kamiro::pipeline_detail {

// A pixel the speculative pass replaced, with its colour before.
struct Replacement {
    int row;
    std::uint32_t original;
};

// Column x once column x-1 is final: redoes the rows from the first where the carried colour or
// the left neighbour (leftChanged: the rows of column x-1 that changed, ascending) differs from
// what the speculative pass saw, for as long as the result differs from its result. replaced
// holds that pass's replacements in column x, in row order. Returns the rows whose colour
// changed; adds the change in count to removed.
std::vector<int> fixColumn(Bitmap& bitmap, int x, int height, std::uint32_t carried,
                           std::uint32_t carrySeen, const std::vector<int>& leftChanged,
                           std::span<const Replacement> replaced, int& removed);

}  // namespace kamiro::pipeline_detail
