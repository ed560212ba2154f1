#pragma once
// What a folder batch will do, worked out before it starts: the window and the command line walk
// the same list, so both process the same files under the same output names.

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
// folders), in the order the file system lists them, without entering subfolders. A folder that
// cannot be listed gives an empty plan, as one without files does.
std::vector<BatchEntry> planBatch(const std::string& sourceDir, const std::string& outputDir);

// Output files of accepted entries that exist already, each once, in plan order: the files the
// batch would replace.
std::vector<std::string> existingOutputFiles(const std::vector<BatchEntry>& plan);

}  // namespace kamiro
