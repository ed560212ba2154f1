/*
 * Shrinks the unmade band [top_, bottom_) from either end.
 */
#include "rows_on_demand.h"

#include <algorithm>
#include <utility>

namespace kamiro {

RowsOnDemand::RowsOnDemand(int height, std::function<void(int first, int end)> make)
    : bottom_(std::max(height, 0)), make_(std::move(make)) {}

void RowsOnDemand::ready(int first, int end) {
    first = std::max(first, top_);
    end = std::min(end, bottom_);
    if (first >= end) {
        return;
    }
    if (end == bottom_ && first > top_) {
        make_(first, end);
        bottom_ = first;
        return;
    }
    // From top_, not first, to leave no gap: at height 10, a first ready(3, 5) makes rows 0 to 4.
    make_(top_, end);
    top_ = end;
}

}  // namespace kamiro
