#include "cli/batch_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/cli_run_host.h"
#include "cli/job_gate.h"
#include "io/atomic_file.h"
#include "io/picture_size.h"
#include "io/picture_writer.h"
#include "platform/row_bands.h"
#include "platform/usable_cpus.h"

namespace kamiro::cli {

namespace {

struct JobResult {
    bool done = false;
    std::vector<std::string> echoed;
    std::optional<std::vector<std::uint8_t>> encoded;
    bool truecolourPng = false;
    std::string finalStatus;
    std::exception_ptr failure;
};

JobResult runJob(const BatchEntry& entry, const RunSettings& settings, const ResultFormat& format) {
    // The saving notice is kept for the picture's turn, and the file encoded into memory to be
    // written in batch order.
    JobResult result;
    ResultTarget target;
    target.outputFile = entry.outputFile;
    target.saving = [&result](const std::string& text) { result.echoed.push_back(text); };
    target.write = [&](const Bitmap& poster, const FinishRowsThrough& finishRows) {
        EncodedPicture file = encodeResult(poster, format, finishRows);
        result.encoded = std::move(file.bytes);
        result.truecolourPng = !file.asAsked;
    };
    try {
        result.finalStatus = posterizeFile(entry.currentFile, settings, target);
    } catch (...) {
        result.failure = std::current_exception();
    }
    result.done = true;
    return result;
}

// Results wait for their turn; a job may not start further ahead of the turn than this many
// pictures per worker, which bounds the memory the encoded files hold.
constexpr std::size_t kAheadPerJob = 2;

// The memory a picture's run is expected to take, from the size in its file's header and its
// format's figure, with the file itself, which is held while it is decoded. A file whose header
// gives none (a metafile, or one the run will refuse) counts as four pixels a byte.
std::optional<std::uint64_t> estimatedBytes(const BatchEntry& entry) {
    if (!entry.accepted) {
        return std::nullopt;
    }
    std::error_code ec;
    const std::uintmax_t fileBytes = std::filesystem::file_size(entry.currentFile, ec);
    if (const auto size = pictureSizeFromHeader(entry.currentFile)) {
        return estimatedRunBytes(size->width, size->height, size->runBytesPerPixel) +
               (ec ? 0 : fileBytes);
    }
    return ec ? 0 : fileBytes * 4 * estimatedRunBytes(1, 1);
}

class Scheduler {
  public:
    Scheduler(const std::vector<BatchEntry>& plan, std::size_t jobs, std::uint64_t budget)
        : results_(plan.size()),
          gate_(
              plan.size(), [&plan](std::size_t i) { return estimatedBytes(plan[i]); }, budget,
              jobs * kAheadPerJob) {}

    // The next accepted entry to run, or none when the batch is over or stopped.
    std::optional<std::size_t> claim() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopped_ || gate_.exhausted()) {
                return std::nullopt;
            }
            if (const auto index = gate_.tryStart()) {
                return index;
            }
            changed_.wait(lock);
        }
    }

    void deliver(std::size_t index, JobResult result) {
        {
            std::lock_guard lock(mutex_);
            results_[index] = std::move(result);
            gate_.finished(index);
        }
        changed_.notify_all();
    }

    // The result of entry index once it is there (taken out of the scheduler).
    JobResult await(std::size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return results_[index].done; });
        return std::move(results_[index]);
    }

    void advance(std::size_t turn) {
        {
            std::lock_guard lock(mutex_);
            gate_.advance(turn);
        }
        changed_.notify_all();
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::vector<JobResult> results_;
    JobGate gate_;
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Row bands inside a run share the cores with the other pictures.
class BandWorkersForJobs {
  public:
    explicit BandWorkersForJobs(int jobs) {
        const int cores = usableCpuCount();
        setRowBandWorkers(std::max(1, cores / jobs));
    }
    ~BandWorkersForJobs() { setRowBandWorkers(0); }
    BandWorkersForJobs(const BandWorkersForJobs&) = delete;
    BandWorkersForJobs& operator=(const BandWorkersForJobs&) = delete;
};

// With no worker thread (none could be started) each picture runs here when its turn comes.
struct RunHere {
    const RunSettings& settings;
    const ResultFormat& format;
};

void commitInOrder(const std::vector<BatchEntry>& plan, Scheduler& scheduler,
                   const BatchCommit& commit, const std::optional<RunHere>& here) {
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const BatchEntry& entry = plan[i];
        if (!entry.accepted) {
            commit.skipped(entry);
            scheduler.advance(i + 1);
            continue;
        }
        JobResult result = here ? runJob(entry, here->settings, here->format) : scheduler.await(i);
        const auto writeFile = [&] {
            if (result.encoded && !result.failure) {
                writeFileAtomically(entry.outputFile,
                                    [&](ByteSink& sink) { sink.write(*result.encoded); });
                if (result.truecolourPng && commit.truecolourWritten) {
                    commit.truecolourWritten(entry);
                }
            }
        };
        const bool goOn =
            commit.finished(entry, result.echoed, writeFile, result.finalStatus, result.failure);
        if (!goOn) {
            return;
        }
        scheduler.advance(i + 1);
    }
}

}  // namespace

void runBatchJobs(const std::vector<BatchEntry>& plan, const RunSettings& settings,
                  const ResultFormat& format, int jobs, std::uint64_t budget,
                  const BatchCommit& commit) {
    const BandWorkersForJobs bands(jobs);
    Scheduler scheduler(plan, static_cast<std::size_t>(jobs), budget);
    std::vector<std::jthread> workers;
    // Stops the workers however the committing ends; they finish the picture in hand first.
    struct StopOnExit {
        Scheduler& scheduler;
        ~StopOnExit() { scheduler.stop(); }
    };
    const StopOnExit stopOnExit{scheduler};
    for (int k = 0; k < jobs; ++k) {
        try {
            workers.emplace_back([&] {
                while (const std::optional<std::size_t> index = scheduler.claim()) {
                    scheduler.deliver(*index, runJob(plan[*index], settings, format));
                }
            });
        } catch (const std::system_error&) {
            break;  // the system has no thread to spare: the ones started do the work
        }
    }
    if (workers.empty()) {
        scheduler.stop();
        commitInOrder(plan, scheduler, commit, RunHere{settings, format});
        return;
    }
    commitInOrder(plan, scheduler, commit, std::nullopt);
}

}  // namespace kamiro::cli
