#include "cli/batch.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "cli/batch_jobs.h"
#include "cli/cli_run_host.h"
#include "cli/command_line.h"
#include "cli/progress_line.h"
#include "io/batch_plan.h"
#include "io/file_names.h"
#include "io/picture_reader.h"
#include "platform/tick.h"

namespace kamiro::cli {

namespace {

std::string withoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

// The output folder: the one given, or a new subfolder when it is the source folder itself.
// Unlike a silent failure, a subfolder that cannot be made stops the batch before any work.
std::string chooseOutputDir(const std::string& sourceDir, const std::string& given) {
    if (given != sourceDir) {
        return given;
    }
    const std::string dir = outputSubfolderName(sourceDir, tickCount());
    if (::mkdir(dir.c_str(), 0777) != 0) {
        throw Error("Cannot create folder " + dir + ": " + std::strerror(errno));
    }
    return dir;
}

struct BatchTally {
    int written = 0;
    int skipped = 0;
    int failed = 0;
    std::string summary() const {
        std::ostringstream text;
        text << ' ' << written << " written, " << skipped << " skipped, " << failed << " failed.";
        return text.str();
    }
};

int acceptedCount(const std::vector<BatchEntry>& plan) {
    return static_cast<int>(
        std::count_if(plan.begin(), plan.end(), [](const BatchEntry& e) { return e.accepted; }));
}

void requireFolder(const std::string& dir, const char* role) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        throw Error(std::string(role) + " folder " + dir + " is not a folder");
    }
}

// A failed picture ends the batch: its message, then the tally so far.
void reportBatchFailure(const BatchEntry& entry, const std::exception& e, std::ostream* texts,
                        std::ostream& err, ProgressLine& progress, BatchTally& tally) {
    progress.clear();
    ++tally.failed;
    reportFailure(err, entry.currentFile, e);
    if (texts)
        *texts << tally.summary() << '\n';
}

// One picture after the other, each written by its run. False when a picture failed.
bool runInTurn(const std::vector<BatchEntry>& plan, const CliOptions& options, std::ostream* texts,
               std::ostream& err, ProgressLine& progress, BatchTally& tally) {
    CliRunHost host(runSettingsFrom(options), texts);
    if (options.palette)
        host.writeIndexedPngs(options.quiet ? nullptr : &err);
    for (const BatchEntry& entry : plan) {
        if (!entry.accepted) {
            ++tally.skipped;
            continue;
        }
        progress.show(tally.written, entry.name);
        try {
            posterizeFile(entry.currentFile, host, &entry.outputFile);
        } catch (const std::exception& e) {
            reportBatchFailure(entry, e, texts, err, progress, tally);
            return false;
        }
        ++tally.written;
        progress.clear();
        if (texts)
            *texts << host.lastStatus() << '\n';
    }
    return true;
}

// Several pictures at once; texts, files and the stop at a failure as in runInTurn.
bool runInParallel(const std::vector<BatchEntry>& plan, const CliOptions& options,
                   std::ostream* texts, std::ostream& err, ProgressLine& progress,
                   BatchTally& tally) {
    bool completed = true;
    BatchCommit commit;
    commit.palette = options.palette;
    if (!options.quiet)
        commit.truecolourWritten = [&](const BatchEntry& e) {
            noteTruecolourPng(err, e.outputFile);
        };
    commit.skipped = [&](const BatchEntry&) { ++tally.skipped; };
    commit.finished = [&](const BatchEntry& entry, const std::vector<std::string>& echoed,
                          const std::function<void()>& writeFile, const std::string& finalStatus,
                          std::exception_ptr failure) {
        progress.show(tally.written, entry.name);
        for (const std::string& text : echoed) {
            if (texts)
                *texts << text << '\n';
        }
        try {
            // The run wrote its file before any failure of its own passed on; a failed write
            // is what passes on then.
            writeFile();
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const std::exception& e) {
            reportBatchFailure(entry, e, texts, err, progress, tally);
            completed = false;
            return false;
        }
        ++tally.written;
        progress.clear();
        if (texts)
            *texts << finalStatus << '\n';
        return true;
    };
    runBatchJobs(plan, runSettingsFrom(options), options.jobs, commit);
    return completed;
}

}  // namespace

int runBatch(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const std::string sourceDir = withoutTrailingSlash(options.batchFolders.at(0));
    const std::string given =
        options.batchFolders.size() > 1 ? withoutTrailingSlash(options.batchFolders[1]) : sourceDir;
    requireFolder(sourceDir, "Source");
    if (given != sourceDir) {
        requireFolder(given, "Output");
    }

    // Before anything is written: files that the results would replace.
    if (given != sourceDir && !options.force) {
        const auto existing = existingOutputFiles(planBatch(sourceDir, given));
        if (!existing.empty()) {
            err << "kamiro-cli: the batch would replace these files (use --force to replace "
                   "them):\n";
            for (const std::string& f : existing) {
                err << "  " << f << '\n';
            }
            return kExitFailure;
        }
    }

    const std::string outputDir = chooseOutputDir(sourceDir, given);
    const std::vector<BatchEntry> plan = planBatch(sourceDir, outputDir);
    if (plan.empty()) {
        return kExitOk;
    }
    std::ostream* texts = options.quiet ? nullptr : &out;
    ProgressLine progress(texts != nullptr && isTerminal(out), out, acceptedCount(plan));
    BatchTally tally;
    const bool completed = options.jobs > 1
                               ? runInParallel(plan, options, texts, err, progress, tally)
                               : runInTurn(plan, options, texts, err, progress, tally);
    if (!completed) {
        return kExitFailure;
    }
    if (texts) {
        *texts << " Done. Files saved succesfully to " << folderPart(plan.back().outputFile) << '\n'
               << tally.summary() << '\n';
    }
    return kExitOk;
}

}  // namespace kamiro::cli
