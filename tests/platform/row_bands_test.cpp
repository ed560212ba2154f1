#include "platform/row_bands.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/sanitizer.h"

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

// Where threads cannot be had (here: an address space with no room for their stacks), every band
// still runs, on the calling thread, and the call returns. In a child process, so the limit
// stays there; the alarm only stops a hang from blocking the test.
TEST_F(RowBands, BandsWithoutAThreadRunOnTheCallingThread) {
    if (kamiro::testing::kSanitized) {
        GTEST_SKIP() << "an address-space limit does not go with the sanitizer's shadow memory";
    }
    constexpr int kBands = 64;  // more than any cache of thread stacks holds
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60);
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        const rlim_t bytes = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (4u << 20);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        std::vector<int> ranHere(kBands, 0);
        std::vector<std::atomic<int>> ran(kBands);
        const std::thread::id caller = std::this_thread::get_id();
        try {
            forEachBand(kBands, [&](int band) {
                ++ran[static_cast<std::size_t>(band)];
                ranHere[static_cast<std::size_t>(band)] = std::this_thread::get_id() == caller;
            });
        } catch (...) {
            ::_exit(2);
        }
        for (const std::atomic<int>& r : ran) {
            if (r != 1) {
                ::_exit(3);
            }
        }
        // Some helper threads could not be started: the calling thread ran their bands.
        ::_exit(ranHere.back() == 1 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kamiro
