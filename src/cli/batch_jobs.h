#pragma once
// The folder batch with several pictures at work at once. Each picture runs on its own host and
// its PNG file is encoded in memory; the results are then taken in batch order, one at a time:
// its texts printed and its file written as the sequential batch would, so the files and the
// lines on both streams are those of the sequential batch (of two sources with one output name,
// the later one's file is the one that stays), and a failure stops the batch at the same file.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "io/batch_plan.h"

namespace kamiro::cli {

// What the batch does with each result in order; returns false when the batch is to stop.
struct BatchCommit {
    std::function<void(const BatchEntry& entry)> skipped;
    // The echoed texts, then the file (written by the callee), then the final text or failure.
    std::function<bool(const BatchEntry& entry, const std::vector<std::string>& echoed,
                       const std::function<void()>& writeFile, const std::string& finalStatus,
                       std::exception_ptr failure)>
        finished;
    // Indexed PNG files where a result's colours fit a palette; truecolourWritten hears of each
    // file written as truecolour PNG instead, after it is written.
    bool palette = false;
    std::function<void(const BatchEntry& entry)> truecolourWritten;
};

// Runs the plan with jobs pictures at once (at least 2), calling commit in batch order.
void runBatchJobs(const std::vector<BatchEntry>& plan, const RunSettings& settings, int jobs,
                  const BatchCommit& commit);

}  // namespace kamiro::cli
