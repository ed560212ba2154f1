/*
 * Counts the CPUs open to this process by taking the size of its affinity mask and lowering it to
 * the tightest CPU quota among its control groups. The group paths come from /proc/self/cgroup;
 * the quota files are then read at each level from the process's group up to the mount point. A
 * file that is missing or does not parse yields an empty optional, which sets no limit, so systems
 * without control groups simply keep the affinity count. Nothing is cached between calls.
 */
#include "usable_cpus.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace kamiro {

namespace platform_detail {

namespace {

// The whole text has to be one number: an empty text, trailing characters or a value too large for
// long long give none.
std::optional<long long> number(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// 150000 over 100000 gives 1, and 50000 over 100000 gives 0, raised to 1. The check for a period
// of zero or less also keeps the division valid.
std::optional<int> cpusOfCfsQuota(long long quotaMicroseconds, long long periodMicroseconds) {
    if (quotaMicroseconds <= 0 || periodMicroseconds <= 0) {
        return std::nullopt;
    }
    // Whole CPUs, as available_parallelism counts them: a quota of 1.5 CPUs keeps one busy.
    const long long cpus = quotaMicroseconds / periodMicroseconds;
    // The upper bound keeps a huge quota within the range of int before the cast.
    return static_cast<int>(std::clamp(cpus, 1LL, 1LL << 20));
}

std::optional<int> cpusOfCpuMax(std::string_view text) {
    // The kernel ends the line with a newline, which number() would reject as part of the period.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    const auto quota = number(text.substr(0, blank));  // "max" is no number: no quota
    const auto period = number(text.substr(blank + 1));
    if (!quota || !period) {
        return std::nullopt;
    }
    return cpusOfCfsQuota(*quota, *period);
}

}  // namespace platform_detail

namespace {

using platform_detail::cpusOfCfsQuota;
using platform_detail::cpusOfCpuMax;

std::optional<std::string> fileText(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<long long> fileNumber(const std::string& path) {
    std::ifstream in(path);
    long long value = 0;
    // A file that could not be opened fails here too, so one test covers both cases.
    if (!(in >> value)) {
        return std::nullopt;
    }
    return value;
}

// The smaller of two limits, either of which may be missing.
std::optional<int> tighter(std::optional<int> a, std::optional<int> b) {
    if (a && b) {
        return std::min(*a, *b);
    }
    // When both are missing this returns b, which is empty as well.
    return a ? a : b;
}

// The quota of a group and every group above it, up to the mount point: the tightest holds.
template <typename QuotaOf>
std::optional<int> quotaUpwards(const std::string& mount, std::string group, QuotaOf quotaOf) {
    // For the group "/a/b" this asks about mount/a/b, then mount/a, then the mount itself. A level
    // without a quota leaves the result as it was.
    std::optional<int> cpus;
    while (true) {
        cpus = tighter(cpus, quotaOf(mount + group));
        if (group.empty() || group == "/") {
            return cpus;
        }
        // Cuts off the last path component. The group has to start with a slash, so that rfind
        // finds one and "/a" shrinks to the empty string that ends the loop.
        group.resize(group.rfind('/'));
    }
}

// The process's groups, from /proc/self/cgroup lines "id:controllers:path": the unified (v2)
// group's path, and the path of the v1 group whose controllers include "cpu".
struct ProcessGroups {
    std::optional<std::string> unified;
    std::optional<std::string> cpu;
};

ProcessGroups processGroups() {
    ProcessGroups groups;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        // The root group becomes an empty path, so that mount plus path is the mount directory
        // itself.
        if (path == "/") {
            path.clear();
        }
        // The unified hierarchy's line names no controllers, as in "0::/user.slice".
        if (controllers.empty()) {
            groups.unified = path;
        }
        std::stringstream names(controllers);
        // Names are compared whole, so "cpu,cpuacct" matches but "cpuset" alone does not.
        for (std::string name; std::getline(names, name, ',');) {
            if (name == "cpu") {
                groups.cpu = path;
            }
        }
    }
    return groups;
}

std::optional<int> cgroupQuota() {
    const ProcessGroups groups = processGroups();
    std::optional<int> cpus;
    if (groups.unified) {
        cpus = tighter(cpus, quotaUpwards("/sys/fs/cgroup", *groups.unified,
                                          [](const std::string& dir) -> std::optional<int> {
                                              const auto text = fileText(dir + "/cpu.max");
                                              return text ? cpusOfCpuMax(*text) : std::nullopt;
                                          }));
    }
    if (groups.cpu) {
        // The v1 cpu hierarchy may be mounted under either name; a directory that is not there has
        // no files to read and adds no limit.
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            cpus = tighter(
                cpus,
                quotaUpwards(mount, *groups.cpu, [](const std::string& dir) -> std::optional<int> {
                    const auto quota = fileNumber(dir + "/cpu.cfs_quota_us");
                    const auto period = fileNumber(dir + "/cpu.cfs_period_us");
                    if (!quota || !period) {
                        return std::nullopt;
                    }
                    return cpusOfCfsQuota(*quota, *period);
                }));
        }
    }
    return cpus;
}

int affinityCpus() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's CPU mask is larger than cpu_set_t; the count then comes
    // from the standard library below.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the number is unknown.
    return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace

int usableCpuCount() {
    const int cpus = affinityCpus();
    const std::optional<int> quota = cgroupQuota();
    return std::max(1, quota ? std::min(cpus, *quota) : cpus);
}

}  // namespace kamiro
