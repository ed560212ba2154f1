#include "platform/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace kamiro {
namespace {

class RowBands : public ::testing::Test {
  protected:
    void TearDown() override { setRowBandWorkers(0); }
};

TEST_F(RowBands, EveryRowIsVisitedOnceWhateverTheSplit) {
    struct Case {
        int workers;
        int height;
        int minRows;
    };
    for (const Case c : {Case{1, 1000, 64}, Case{2, 1000, 64}, Case{3, 1001, 64}, Case{8, 100, 64},
                         Case{4, 7, 1}, Case{2, 0, 64}}) {
        setRowBandWorkers(c.workers);
        std::vector<std::atomic<int>> visits(static_cast<std::size_t>(c.height));
        forEachRowBand(
            c.height,
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    ++visits[static_cast<std::size_t>(y)];
                }
            },
            c.minRows);
        for (int y = 0; y < c.height; ++y) {
            ASSERT_EQ(visits[static_cast<std::size_t>(y)], 1)
                << "workers " << c.workers << ", height " << c.height << ", row " << y;
        }
        EXPECT_LE(rowBandCount(c.height, c.minRows), c.workers);
    }
}

TEST_F(RowBands, TheFirstFailingBandsExceptionPassesOnAfterAllBandsRan) {
    setRowBandWorkers(4);
    std::atomic<int> finished{0};
    try {
        forEachBand(4, [&](int band) {
            ++finished;
            if (band >= 1) {
                throw std::runtime_error("band " + std::to_string(band));
            }
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "band 1");
    }
    EXPECT_EQ(finished, 4);
}

}  // namespace
}  // namespace kamiro
