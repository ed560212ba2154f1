#pragma once
// What a folder batch will do, worked out before it starts: the window and the command line walk
// the same list, so both process the same files under the same output names.

#include <cstddef>
#include <string>
#include <vector>

namespace kamiro {

struct BatchEntry {
    std::string name;         // the entry's file name
    std::string currentFile;  // sourceDir + "/" + name
    std::string outputFile;   // the PNG file written for it (batchOutputFile)
    bool accepted = false;    // whether its extension makes it a picture of the batch
};

// Every entry of sourceDir that is not a folder (hidden files too; symlinks to folders count as
// folders), in the byte order of their names, without entering subfolders. A folder that
// cannot be listed gives an empty plan, as one without files does.
std::vector<BatchEntry> planBatch(const std::string& sourceDir, const std::string& outputDir);

// Output files of accepted entries that exist already, each once, in plan order: the files the
// batch would replace.
std::vector<std::string> existingOutputFiles(const std::vector<BatchEntry>& plan);

// A picture whose result file was replaced by a later picture's with the same output name
// (photo.jpg and photo.png both become photo.png): indices into the plan.
struct ReplacedResult {
    std::size_t replaced;
    std::size_t by;
};

// For each entry with written[i] set, the next written entry with the same output file, in plan
// order. Passing the accepted entries gives the clashes the plan holds; passing those whose file
// was written gives the results that were actually replaced.
std::vector<ReplacedResult> replacedResults(const std::vector<BatchEntry>& plan,
                                            const std::vector<bool>& written);
// The accepted entries, as a mask for replacedResults.
std::vector<bool> acceptedEntries(const std::vector<BatchEntry>& plan);

// " Done. Files saved succesfully to " + outputDir: the status text of a batch that wrote its
// files, the same in the window and on the command line.
std::string batchDoneText(const std::string& outputDir);

}  // namespace kamiro
