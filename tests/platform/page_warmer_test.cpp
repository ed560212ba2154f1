// The page helper only maps pages: whatever a block holds stays, every page of a fresh block is
// mapped, and a helper starts only where it pays.

#include "platform/page_warmer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

// Two workers let the helper start even on a machine with one core. The count is set back to 0
// afterwards, so it does not carry over into other tests.
class PageWarmerTest : public ::testing::Test {
  protected:
    void SetUp() override { setRowBandWorkers(2); }
    void TearDown() override { setRowBandWorkers(0); }
};

// 6 MB, above the helper's least block.
constexpr int kWidth = 2048;
constexpr int kHeight = 1024;

// The low byte of i * 131 repeats every 256 bytes, which would make all 4096-byte stretches alike.
// Adding i >> 12 tells them apart: the first starts with 0, the second with 1.
void writePattern(Bitmap& bitmap) {
    for (std::size_t i = 0; i < bitmap.byteSize(); ++i) {
        bitmap.pixels()[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    }
}

bool holdsPattern(const Bitmap& bitmap) {
    for (std::size_t i = 0; i < bitmap.byteSize(); ++i) {
        if (bitmap.pixels()[i] != static_cast<std::uint8_t>(i * 131 + (i >> 12))) {
            return false;
        }
    }
    return true;
}

TEST_F(PageWarmerTest, LeavesEveryByteAsItWas) {
    Bitmap bitmap(kWidth, kHeight);
    writePattern(bitmap);
    {
        // The inner block ends the warmer's life before the bytes are compared.
        PageWarmer warmer(bitmap);
        EXPECT_TRUE(warmer.running());
    }
    EXPECT_TRUE(holdsPattern(bitmap));
    faultInPages(bitmap.pixels(), bitmap.byteSize());
    EXPECT_TRUE(holdsPattern(bitmap));
}

TEST_F(PageWarmerTest, MapsEveryPageOfAFreshBlock) {
    // Filling with white would itself touch the pages, and the test would then show nothing about
    // faultInPages.
    Bitmap fresh = Bitmap::unfilled(kWidth, kHeight, PixelFormat::pf8bit);
    faultInPages(fresh.pixels(), fresh.byteSize());
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // mincore wants a start on a page boundary, so begin is rounded down and the page count up.
    // With 4096-byte pages, a block of 8192 bytes at 4112 spans 4096 to 12304, which is 3 pages.
    const auto begin = reinterpret_cast<std::uintptr_t>(fresh.pixels()) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(fresh.pixels() + fresh.byteSize());
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    ASSERT_EQ(::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()), 0);
    for (std::size_t i = 0; i < resident.size(); ++i) {
        // Only the lowest bit of an entry says whether the page is resident.
        ASSERT_TRUE(resident[i] & 1) << "page " << i << " of " << resident.size();
    }
}

TEST_F(PageWarmerTest, StartsOnlyOnALargeBlockWherePassesMayUseMoreThanOneThread) {
    Bitmap small(512, 512);  // 0.75 MB
    EXPECT_FALSE(PageWarmer(small).running());
    // The size alone would do here; the null block is what keeps the helper from starting.
    EXPECT_FALSE(PageWarmer(nullptr, PageWarmer::kMinBytes).running());
    Bitmap large(kWidth, kHeight);
    setRowBandWorkers(1);
    EXPECT_FALSE(PageWarmer(large).running());
    setRowBandWorkers(2);
    PageWarmer warmer(large);
    EXPECT_TRUE(warmer.running());
    warmer.finish();
    EXPECT_FALSE(warmer.running());
    warmer.finish();  // a second time: nothing to wait for
}

}  // namespace
}  // namespace kamiro
