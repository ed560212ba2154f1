#pragma once
// Which picture of a parallel batch may start now. Pictures start in batch order, no further
// ahead of the one whose turn it is to be committed than a fixed window, and only while the
// estimated memory of the running ones and the next fits the budget; a picture larger than the
// whole budget starts when nothing else runs, so it runs alone. Not thread-safe: the caller
// holds the lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kamiro::cli {

class JobGate {
  public:
    // The estimate of plan entry i; nullopt for an entry the batch skips. Asked once per entry,
    // when the entry is next in line, so a long batch does not look at every file first.
    using Estimate = std::function<std::optional<std::uint64_t>(std::size_t index)>;

    JobGate(std::size_t entries, Estimate estimate, std::uint64_t budget, std::size_t window);

    // The next entry to start, or nullopt when it must wait or none is left (see exhausted()).
    std::optional<std::size_t> tryStart();
    bool exhausted() const { return next_ >= entries_; }
    // Entry index stopped running; its memory is free again.
    void finished(std::size_t index);
    // Entries before turn are committed.
    void advance(std::size_t turn) { turn_ = turn; }
    int running() const { return running_; }

  private:
    // Moves next_ past skipped entries and fills nextBytes_.
    void findNext();

    std::size_t entries_;
    Estimate estimate_;
    std::optional<std::uint64_t> nextBytes_;
    std::vector<std::uint64_t> startedBytes_;
    std::uint64_t budget_;
    std::size_t window_;
    std::size_t next_ = 0;
    std::size_t turn_ = 0;
    std::uint64_t runningBytes_ = 0;
    int running_ = 0;
};

// The memory a run of a picture of width x height takes at its peak, by measure: the picture,
// the work and result bitmaps, the reduced frame and the encoded file, about ten bytes a pixel
// (253 MB for a 24-megapixel job); more where the format's decoder holds more at its peak (the
// format's figure of picture_formats.h).
std::uint64_t estimatedRunBytes(int width, int height, double bytesPerPixel = 10.0);

// What the pictures at work may take together: limit when given, else three quarters of the
// memory available (MemAvailable of /proc/meminfo), else no bound.
std::uint64_t memoryBudget(std::optional<std::uint64_t> limit);

}  // namespace kamiro::cli
