#pragma once
// The folder batch with several pictures at work at once. Each picture runs on its own host and
// its PNG file is encoded in memory; the results are then taken in batch order, one at a time:
// its texts printed and its file written as the sequential batch would, so the files and the
// lines on both streams are those of the sequential batch (of two sources with one output name,
// the later one's file is the one that stays), and a failure is met at the same file. Pictures
// start only while their estimated memory fits a budget (see job_gate.h).

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/result_format.h"
#include "io/batch_plan.h"
#include "io/picture_writer.h"

namespace kamiro::cli {

// What the batch does with each result in order; returns false when the batch is to stop.
struct BatchCommit {
    std::function<void(const BatchEntry& entry)> skipped;
    // The echoed texts, then the file (written by the callee; nothing for a failed run), then the
    // final text or failure.
    std::function<bool(const BatchEntry& entry, const std::vector<std::string>& echoed,
                       const std::function<void()>& writeFile, const std::string& finalStatus,
                       std::exception_ptr failure)>
        finished;
    // With format IndexedPng: hears of each file written as truecolour PNG instead, after it is
    // written.
    std::function<void(const BatchEntry& entry)> truecolourWritten;
};

// Runs the plan with up to jobs pictures at once (at least 2) within budget bytes, calling commit
// in batch order; results are written as format. Threads that cannot be started mean fewer at
// work; with none, the pictures run one at a time on the calling thread.
void runBatchJobs(const std::vector<BatchEntry>& plan, const RunSettings& settings,
                  const ResultFormat& format, int jobs, std::uint64_t budget,
                  const BatchCommit& commit);

}  // namespace kamiro::cli
