#include "platform/usable_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <string>

namespace kamiro {
namespace {

using platform_detail::cpusOfCfsQuota;
using platform_detail::cpusOfCpuMax;

TEST(UsableCpus, QuotasCountWholeCpusAndNoneWithoutALimit) {
    struct Case {
        const char* cpuMax;
        std::optional<int> cpus;
    };
    for (const Case c :
         {Case{"max 100000\n", std::nullopt}, Case{"200000 100000\n", 2}, Case{"150000 100000", 1},
          Case{"50000 100000", 1}, Case{"1600000 100000\n", 16}, Case{"", std::nullopt},
          Case{"garbage", std::nullopt}, Case{"100000 0", std::nullopt}}) {
        EXPECT_EQ(cpusOfCpuMax(c.cpuMax), c.cpus) << c.cpuMax;
    }
    EXPECT_EQ(cpusOfCfsQuota(-1, 100000), std::nullopt);
    EXPECT_EQ(cpusOfCfsQuota(300000, 100000), 3);
    EXPECT_EQ(cpusOfCfsQuota(20000, 100000), 1);
}

// The affinity mask of the calling thread is what a process started under taskset has.
class AffinityMask {
  public:
    AffinityMask() { sched_getaffinity(0, sizeof(saved_), &saved_); }
    ~AffinityMask() { sched_setaffinity(0, sizeof(saved_), &saved_); }
    AffinityMask(const AffinityMask&) = delete;
    AffinityMask& operator=(const AffinityMask&) = delete;
    // Keeps the first count CPUs of the saved mask; false when it has fewer.
    bool keepFirst(int count) {
        cpu_set_t set;
        CPU_ZERO(&set);
        int kept = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &set);
                ++kept;
            }
        }
        return kept == count && sched_setaffinity(0, sizeof(set), &set) == 0;
    }
    int savedCount() const { return CPU_COUNT(&saved_); }

  private:
    cpu_set_t saved_{};
};

TEST(UsableCpus, FollowTheAffinityMask) {
    AffinityMask mask;
    const int all = usableCpuCount();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, mask.savedCount());
    ASSERT_TRUE(mask.keepFirst(1));
    EXPECT_EQ(usableCpuCount(), 1);
    if (mask.keepFirst(2)) {
        EXPECT_EQ(usableCpuCount(), std::min(2, all));
    }
}

// Run by the build's test list under "taskset -c 0" with KAMIRO_TASKSET_CPUS=1: the mask the
// process was started with counts, not the machine's cores.
TEST(UsableCpus, CountWhatTasksetAllows) {
    const char* expected = std::getenv("KAMIRO_TASKSET_CPUS");
    if (expected == nullptr) {
        GTEST_SKIP() << "only run under taskset";
    }
    EXPECT_EQ(usableCpuCount(), std::stoi(expected));
}

}  // namespace
}  // namespace kamiro
