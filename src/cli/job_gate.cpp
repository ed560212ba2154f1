/*
 * Admits the pictures of a parallel batch by window and memory. tryStart charges an entry's
 * estimate to the running total, and finished must give back the same amount exactly once per
 * started entry, while advance moves the window forward.
 */
#include "cli/job_gate.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace kamiro::cli {

JobGate::JobGate(std::size_t entries, Estimate estimate, std::uint64_t budget, std::size_t window)
    : entries_(entries),
      estimate_(std::move(estimate)),
      startedBytes_(entries),
      budget_(budget),
      window_(window) {}

void JobGate::findNext() {
    while (!nextBytes_ && next_ < entries_) {
        // A found estimate stays in nextBytes_ while its entry waits, so repeated tryStart calls
        // don't ask again.
        nextBytes_ = estimate_(next_);
        if (!nextBytes_) {
            ++next_;
        }
    }
}

std::optional<std::size_t> JobGate::tryStart() {
    findNext();
    // With turn_ 3 and window_ 4, entries 3 to 6 may start and 7 waits.
    if (exhausted() || next_ >= turn_ + window_) {
        return std::nullopt;
    }
    const std::uint64_t bytes = *nextBytes_;
    // Testing bytes against the budget first keeps the subtraction from wrapping. With budget 100
    // and 60 in use, 50 more must wait, as 60 > 50.
    const bool fits = bytes <= budget_ && runningBytes_ <= budget_ - bytes;
    if (running_ > 0 && !fits) {
        return std::nullopt;
    }
    runningBytes_ += bytes;
    ++running_;
    startedBytes_[next_] = bytes;
    nextBytes_.reset();
    return next_++;
}

void JobGate::finished(std::size_t index) {
    runningBytes_ -= startedBytes_.at(index);
    --running_;
}

std::uint64_t estimatedRunBytes(int width, int height, double bytesPerPixel) {
    // Multiplying as double avoids int overflow: 6000 x 4000 at 10 bytes gives 240,000,000.
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    return static_cast<std::uint64_t>(std::ceil(pixels * bytesPerPixel));
}

namespace {

std::optional<std::uint64_t> availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kilobytes = 0;
        if (fields >> key >> kilobytes && key == "MemAvailable:") {
            return kilobytes * 1024;
        }
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t memoryBudget(std::optional<std::uint64_t> limit) {
    if (limit) {
        return *limit;
    }
    if (const auto available = availableMemory()) {
        // Dividing before multiplying can't overflow.
        return *available / 4 * 3;
    }
    return std::numeric_limits<std::uint64_t>::max();
}

}  // namespace kamiro::cli
