// Rows asked for from the bottom and from the top are made once each, and are ready when asked.

#include "pipeline/rows_on_demand.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kamiro {
namespace {

TEST(RowsOnDemand, EveryRowIsMadeOnceAndReadyWhenAsked) {
    using Asks = std::vector<std::pair<int, int>>;
    for (const Asks& asks : {Asks{{0, 3}, {0, 10}},
                             Asks{{7, 10}, {0, 2}, {0, 8}, {0, 10}},        // bottom first
                             Asks{{8, 10}, {5, 10}, {0, 1}, {0, 10}},       // bottom grows up
                             Asks{{8, 10}, {0, 2}, {4, 6}, {9, 10}, {0, 10}},  // a gap
                             Asks{{0, 10}, {3, 4}, {0, 10}},
                             Asks{{-2, 0}, {10, 12}, {0, 10}}}) {
        std::vector<int> made(10, 0);
        RowsOnDemand rows(10, [&made](int first, int end) {
            for (int y = first; y < end; ++y) {
                ++made[static_cast<std::size_t>(y)];
            }
        });
        for (const auto& [first, end] : asks) {
            rows.ready(first, end);
            for (int y = std::max(first, 0); y < std::min(end, 10); ++y) {
                EXPECT_EQ(made[static_cast<std::size_t>(y)], 1) << "row " << y;
            }
        }
        EXPECT_EQ(made, std::vector<int>(10, 1));
    }
}

}  // namespace
}  // namespace kamiro
