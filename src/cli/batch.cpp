#include "cli/batch.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "cli/batch_jobs.h"
#include "cli/cli_run_host.h"
#include "cli/command_line.h"
#include "cli/folders.h"
#include "cli/job_gate.h"
#include "cli/progress_line.h"
#include "cli/result_format.h"
#include "io/batch_plan.h"
#include "io/file_names.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "io/system_reason.h"
#include "platform/tick.h"

namespace kamiro::cli {

namespace {

std::string withoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

// The output folder: the one given (made, with its parents, when missing), or a new subfolder
// when it is the source folder itself. Unlike a silent failure, a folder that cannot be made
// stops the batch before any work.
std::string chooseOutputDir(const std::string& sourceDir, const std::string& given) {
    if (given != sourceDir) {
        createFolders(given);
        return given;
    }
    const std::string dir = outputSubfolderName(sourceDir, tickCount());
    if (::mkdir(dir.c_str(), 0777) != 0) {
        throw Error("Cannot create folder " + dir + ": " + systemReason(errno));
    }
    return dir;
}

struct BatchTally {
    int written = 0;
    int skipped = 0;
    int failed = 0;
    int replaced = 0;
    std::vector<bool> writtenEntries;  // by plan index: whose file was written
    std::string summary() const {
        std::ostringstream text;
        text << ' ' << written << " written, " << skipped << " skipped, " << failed << " failed.";
        if (replaced > 0) {
            text << ' ' << replaced << " replaced by a later picture's result of the same name.";
        }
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

// With --bmp the results are BMP files: the plan's names end in "bmp" instead of "png"; so with
// --svg and --pdf.
void useBmpNames(std::vector<BatchEntry>& plan, const char* extension = "bmp") {
    for (BatchEntry& entry : plan) {
        entry.outputFile.replace(entry.outputFile.size() - 3, 3, extension);
    }
}

// --bmp, or with --palette indexed PNG files where the colours fit; PNG files otherwise; or the
// vector files --svg and --pdf ask for.
ResultFormat batchFormat(const CliOptions& options) {
    if (options.svg || options.pdf) {
        return ResultFormat(vectorSettingsFrom(
            options, options.svg ? vector::VectorFormat::Svg : vector::VectorFormat::Pdf));
    }
    if (options.bmp) {
        return SaveFormat::Bmp;
    }
    return options.palette ? SaveFormat::IndexedPng : SaveFormat::Png;
}

std::vector<BatchEntry> planFor(const CliOptions& options, const std::string& sourceDir,
                                const std::string& outputDir) {
    std::vector<BatchEntry> plan = planBatch(sourceDir, outputDir);
    if (options.bmp) {
        useBmpNames(plan);
    }
    if (options.svg || options.pdf) {
        useBmpNames(plan, options.svg ? "svg" : "pdf");
    }
    return plan;
}

// One picture done or failed; the batch goes on unless told to stop at the first failure.
class BatchReport {
  public:
    BatchReport(const CliOptions& options, std::ostream* texts, std::ostream& err,
                ProgressLine& progress, std::size_t entries)
        : options_(options), texts_(texts), err_(err), progress_(progress) {
        tally_.writtenEntries.assign(entries, false);
    }

    void starting(const BatchEntry& entry) { progress_.show(tally_.written, entry.name); }
    // Named, since a file left out silently looks like one that was lost.
    void skipped(const BatchEntry& entry) {
        ++tally_.skipped;
        if (!options_.quiet) {
            err_ << "kamiro-cli: skipped " << entry.name << " (not a picture file name)\n";
        }
    }
    void written(std::size_t index, const std::string& finalStatus) {
        ++tally_.written;
        tally_.writtenEntries[index] = true;
        progress_.clear();
        if (texts_)
            *texts_ << finalStatus << '\n';
    }
    // False when the batch is to stop here.
    bool failed(const BatchEntry& entry, const std::exception& e) {
        progress_.clear();
        ++tally_.failed;
        reportFailure(err_, entry.currentFile, e);
        return !options_.stopOnError;
    }
    void echo(const std::string& text) {
        if (texts_)
            *texts_ << text << '\n';
    }
    // Which results a later picture's replaced, on standard error; then the closing texts.
    void finish(const std::vector<BatchEntry>& plan) {
        for (const ReplacedResult& r : replacedResults(plan, tally_.writtenEntries)) {
            err_ << "kamiro-cli: the result of " << plan[r.replaced].name
                 << " was replaced by that of " << plan[r.by].name << " (both are "
                 << fileNamePart(plan[r.by].outputFile) << ")\n";
            ++tally_.replaced;
        }
        if (tally_.written == 0) {
            err_ << "kamiro-cli: no picture was written\n";
        }
        if (!texts_)
            return;
        if (succeeded()) {
            *texts_ << batchDoneText(folderPart(plan.back().outputFile)) << '\n';
        }
        *texts_ << tally_.summary() << '\n';
    }
    // Something written and nothing failed: a batch that wrote nothing is no success.
    bool succeeded() const { return tally_.failed == 0 && tally_.written > 0; }
    // Where notes on the written files go: standard error, or nowhere with --quiet.
    std::ostream* notes() { return options_.quiet ? nullptr : &err_; }

  private:
    const CliOptions& options_;
    std::ostream* texts_;
    std::ostream& err_;
    ProgressLine& progress_;
    BatchTally tally_;
};

// The batch's result file of one picture; the saving notice goes to texts, the note of a
// truecolour PNG written for an indexed one to notes (each when given).
ResultTarget resultFile(const std::string& path, const ResultFormat& format, std::ostream* texts,
                        std::ostream* notes) {
    ResultTarget target;
    target.outputFile = path;
    target.write = [path, format, notes](const Bitmap& poster,
                                         const FinishRowsThrough& finishRows) {
        if (!writeResultFile(poster, path, format, finishRows) && notes != nullptr) {
            noteTruecolourPng(*notes, path);
        }
    };
    if (texts != nullptr) {
        target.saving = [texts](const std::string& text) { *texts << text << '\n'; };
    }
    return target;
}

// One picture after the other, each written as its run finishes it.
void runInTurn(const std::vector<BatchEntry>& plan, const CliOptions& options, std::ostream* texts,
               BatchReport& report) {
    const RunSettings settings = runSettingsFrom(options);
    const ResultFormat format = batchFormat(options);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const BatchEntry& entry = plan[i];
        if (!entry.accepted) {
            report.skipped(entry);
            continue;
        }
        report.starting(entry);
        std::string finalStatus;
        try {
            finalStatus =
                posterizeFile(entry.currentFile, settings,
                              resultFile(entry.outputFile, format, texts, report.notes()));
        } catch (const std::exception& e) {
            if (!report.failed(entry, e)) {
                return;
            }
            continue;
        }
        report.written(i, finalStatus);
    }
}

// Several pictures at once; texts, files and failures as in runInTurn.
void runInParallel(const std::vector<BatchEntry>& plan, const CliOptions& options, int jobs,
                   BatchReport& report) {
    BatchCommit commit;
    if (std::ostream* notes = report.notes()) {
        commit.truecolourWritten = [notes](const BatchEntry& entry) {
            noteTruecolourPng(*notes, entry.outputFile);
        };
    }
    commit.skipped = [&](const BatchEntry& entry) { report.skipped(entry); };
    commit.finished = [&](const BatchEntry& entry, const std::vector<std::string>& echoed,
                          const std::function<void()>& writeFile, const std::string& finalStatus,
                          std::exception_ptr failure) {
        report.starting(entry);
        for (const std::string& text : echoed) {
            report.echo(text);
        }
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
            writeFile();
        } catch (const std::exception& e) {
            return report.failed(entry, e);
        }
        report.written(static_cast<std::size_t>(&entry - plan.data()), finalStatus);
        return true;
    };
    runBatchJobs(plan, runSettingsFrom(options), batchFormat(options), jobs,
                 memoryBudget(options.memoryLimit), commit);
}

}  // namespace

int runBatch(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const std::string sourceDir = withoutTrailingSlash(options.batchFolders.at(0));
    const std::string given =
        options.batchFolders.size() > 1 ? withoutTrailingSlash(options.batchFolders[1]) : sourceDir;
    requireFolder(sourceDir, "Source");

    // Before anything is written: files that the results would replace.
    if (given != sourceDir && !options.force) {
        const auto existing = existingOutputFiles(planFor(options, sourceDir, given));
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
    const std::vector<BatchEntry> plan = planFor(options, sourceDir, outputDir);
    if (plan.empty()) {
        err << "kamiro-cli: " << sourceDir << " holds no files; no picture was written\n";
        return kExitFailure;
    }
    std::ostream* texts = options.quiet ? nullptr : &out;
    const int accepted = acceptedCount(plan);
    ProgressLine progress(texts != nullptr && isTerminal(out), out, accepted);
    BatchReport report(options, texts, err, progress, plan.size());
    // No more workers than pictures.
    const int jobs = std::min(options.jobs, accepted);
    if (jobs > 1) {
        runInParallel(plan, options, jobs, report);
    } else {
        runInTurn(plan, options, texts, report);
    }
    report.finish(plan);
    return report.succeeded() ? kExitOk : kExitFailure;
}

}  // namespace kamiro::cli
