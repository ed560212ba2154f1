#include "cli/batch_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/cli_run_host.h"
#include "io/atomic_file.h"
#include "io/picture_writer.h"
#include "platform/row_bands.h"

namespace kamiro::cli {

namespace {

// A run's host for one picture of a parallel batch: the saving notice is kept for its turn, and
// the PNG file is encoded into memory to be written in batch order.
class JobRunHost final : public RunHost {
  public:
    JobRunHost(RunSettings settings, bool palette) : settings_(settings), palette_(palette) {}
    RunSettings settings() override { return settings_; }
    void setBackgroundColor(RgbValue color) override { settings_.backgroundColor = color; }
    void showStatus(const std::string& text) override {
        lastStatus_ = text;
        if (text.rfind(" Saving ", 0) == 0) {
            echoed_.push_back(text);
        }
    }
    void writeBatchPng(const Bitmap& view, const std::string&) override {
        if (!palette_) {
            png_ = encodePng(view);
            return;
        }
        EncodedPng encoded = encodeIndexedPng(view);
        png_ = std::move(encoded.bytes);
        truecolourPng_ = !encoded.indexed;
    }

    std::string lastStatus_;
    std::vector<std::string> echoed_;
    std::optional<std::vector<std::uint8_t>> png_;
    bool truecolourPng_ = false;

  private:
    RunSettings settings_;
    bool palette_;
};

struct JobResult {
    bool done = false;
    std::vector<std::string> echoed;
    std::optional<std::vector<std::uint8_t>> png;
    bool truecolourPng = false;
    std::string finalStatus;
    std::exception_ptr failure;
};

JobResult runJob(const BatchEntry& entry, const RunSettings& settings, bool palette) {
    JobResult result;
    JobRunHost host(settings, palette);
    try {
        posterizeFile(entry.currentFile, host, &entry.outputFile);
    } catch (...) {
        result.failure = std::current_exception();
    }
    result.echoed = std::move(host.echoed_);
    result.png = std::move(host.png_);
    result.truecolourPng = host.truecolourPng_;
    result.finalStatus = std::move(host.lastStatus_);
    result.done = true;
    return result;
}

// Results wait for their turn; a job may not start further ahead of the turn than this many
// pictures per worker, which bounds the memory the encoded files hold.
constexpr std::size_t kAheadPerJob = 2;

class Scheduler {
  public:
    Scheduler(const std::vector<BatchEntry>& plan, std::size_t jobs)
        : plan_(plan), results_(plan.size()), window_(jobs * kAheadPerJob) {}

    // The next accepted entry to run, or none when the batch is over or stopped.
    std::optional<std::size_t> claim() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (next_ < plan_.size() && !plan_[next_].accepted) {
                ++next_;
            }
            if (stopped_ || next_ >= plan_.size()) {
                return std::nullopt;
            }
            if (next_ < turn_ + window_) {
                return next_++;
            }
            changed_.wait(lock);
        }
    }

    void deliver(std::size_t index, JobResult result) {
        {
            std::lock_guard lock(mutex_);
            results_[index] = std::move(result);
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
            turn_ = turn;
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
    const std::vector<BatchEntry>& plan_;
    std::vector<JobResult> results_;
    std::size_t window_;
    std::size_t next_ = 0;
    std::size_t turn_ = 0;
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Row bands inside a run share the cores with the other pictures.
class BandWorkersForJobs {
  public:
    explicit BandWorkersForJobs(int jobs) {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        setRowBandWorkers(std::max(1, cores / jobs));
    }
    ~BandWorkersForJobs() { setRowBandWorkers(0); }
    BandWorkersForJobs(const BandWorkersForJobs&) = delete;
    BandWorkersForJobs& operator=(const BandWorkersForJobs&) = delete;
};

void commitInOrder(const std::vector<BatchEntry>& plan, Scheduler& scheduler,
                   const BatchCommit& commit) {
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const BatchEntry& entry = plan[i];
        if (!entry.accepted) {
            commit.skipped(entry);
            scheduler.advance(i + 1);
            continue;
        }
        JobResult result = scheduler.await(i);
        const auto writeFile = [&] {
            if (result.png) {
                writeFileAtomically(entry.outputFile,
                                    [&](ByteSink& sink) { sink.write(*result.png); });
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

void runBatchJobs(const std::vector<BatchEntry>& plan, const RunSettings& settings, int jobs,
                  const BatchCommit& commit) {
    const BandWorkersForJobs bands(jobs);
    Scheduler scheduler(plan, static_cast<std::size_t>(jobs));
    std::vector<std::jthread> workers;
    // Stops the workers however the committing ends; they finish the picture in hand first.
    struct StopOnExit {
        Scheduler& scheduler;
        ~StopOnExit() { scheduler.stop(); }
    };
    const StopOnExit stopOnExit{scheduler};
    for (int k = 0; k < jobs; ++k) {
        workers.emplace_back([&] {
            while (const std::optional<std::size_t> index = scheduler.claim()) {
                scheduler.deliver(*index, runJob(plan[*index], settings, commit.palette));
            }
        });
    }
    commitInOrder(plan, scheduler, commit);
}

}  // namespace kamiro::cli
