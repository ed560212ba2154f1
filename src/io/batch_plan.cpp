/*
 * Lists a source folder into a sorted plan and then answers questions about the output names in
 * it. planBatch builds the entries; existingOutputFiles and replacedResults walk that list without
 * changing it, the first looking at the disk and the second only at the names. Masks and results
 * refer to entries by index, so a plan must keep its order between making a mask and using it.
 */
#include "io/batch_plan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "io/file_names.h"

namespace kamiro {

namespace fs = std::filesystem;

std::vector<BatchEntry> planBatch(const std::string& sourceDir, const std::string& outputDir) {
    std::vector<BatchEntry> plan;
    std::error_code ec;
    fs::directory_iterator it(sourceDir, ec);
    if (ec) {
        return plan;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        // With an error code in place of an exception, an entry whose type cannot be read counts
        // as no folder and stays in the plan.
        std::error_code typeError;
        // is_directory follows symlinks, so a link to a folder is skipped like the folder.
        if (it->is_directory(typeError)) {
            continue;
        }
        BatchEntry entry;
        entry.name = it->path().filename().string();
        entry.currentFile = sourceDir + "/" + entry.name;
        entry.outputFile = batchOutputFile(outputDir, entry.name);
        entry.accepted = isAcceptedBatchName(entry.name);
        plan.push_back(std::move(entry));
    }
    // Name order, not the file system's: the same folder is done the same way everywhere.
    std::sort(plan.begin(), plan.end(),
              [](const BatchEntry& a, const BatchEntry& b) { return a.name < b.name; });
    return plan;
}

std::vector<std::string> existingOutputFiles(const std::vector<BatchEntry>& plan) {
    std::vector<std::string> existing;
    std::unordered_set<std::string> seen;
    for (const BatchEntry& entry : plan) {
        // Acceptance is tested first, so a refused entry does not claim its output name in seen
        // and hide a later accepted one.
        if (!entry.accepted || !seen.insert(entry.outputFile).second) {
            continue;
        }
        std::error_code ec;
        // The link itself is looked at, so a dangling symlink counts as existing; a path whose
        // status cannot be read does not.
        if (fs::exists(fs::symlink_status(entry.outputFile, ec))) {
            existing.push_back(entry.outputFile);
        }
    }
    return existing;
}

std::vector<ReplacedResult> replacedResults(const std::vector<BatchEntry>& plan,
                                            const std::vector<bool>& written) {
    std::vector<ReplacedResult> replaced;
    std::unordered_map<std::string, std::size_t> lastWriter;
    for (std::size_t i = 0; i < plan.size() && i < written.size(); ++i) {
        if (!written[i]) {
            continue;
        }
        const auto [it, first] = lastWriter.try_emplace(plan[i].outputFile, i);
        // Pairs a writer with the one just before it: entries 0, 2 and 5 sharing an output give
        // {0, 2} and {2, 5}, not {0, 5}.
        if (!first) {
            replaced.push_back({it->second, i});
            it->second = i;
        }
    }
    return replaced;
}

std::vector<bool> acceptedEntries(const std::vector<BatchEntry>& plan) {
    std::vector<bool> accepted;
    accepted.reserve(plan.size());
    for (const BatchEntry& entry : plan) {
        accepted.push_back(entry.accepted);
    }
    return accepted;
}

std::string batchDoneText(const std::string& outputDir) {
    return " Done. Files saved succesfully to " + outputDir;
}

}  // namespace kamiro
