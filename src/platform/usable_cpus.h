#pragma once
// The number of CPUs this process may use: what the run's threads, the row bands and the command
// line's jobs are counted against. A container or a runner limits it in two ways, both counted
// here: the CPUs the process may be scheduled on, and a CPU-time quota of its control group.

#include <optional>
#include <string_view>

namespace kamiro {

// The CPUs of the affinity mask, lowered to a control group's quota where one is set; at least 1.
// Read anew on every call, so that a changed mask counts at once.
int usableCpuCount();

namespace platform_detail {

// The CPUs a cgroup v2 "cpu.max" text ("max 100000" or "150000 100000") allows: whole CPUs,
// at least 1; none when it sets no quota or cannot be read.
std::optional<int> cpusOfCpuMax(std::string_view text);
// The same for cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota of -1 is none).
std::optional<int> cpusOfCfsQuota(long long quotaMicroseconds, long long periodMicroseconds);

}  // namespace platform_detail

}  // namespace kamiro
