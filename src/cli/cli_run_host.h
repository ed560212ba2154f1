#pragma once
// The run on the command line: fixed settings, no pending events, and the result's rows written
// as the run finishes them, so that encoding overlaps the last steps of the run.

#include <exception>
#include <functional>
#include <iosfwd>
#include <string>

#include "pipeline/run.h"
#include "platform/finish_rows.h"
#include "platform/row_watcher.h"

namespace kamiro::cli {

// Where a run's result goes. write encodes the poster, calling finishRows before it reads rows;
// saving hears the saving notice just before (the batch echoes it).
struct ResultTarget {
    std::string outputFile;  // named in the saving notice
    std::function<void(const Bitmap& poster, const FinishRowsThrough& finishRows)> write;
    std::function<void(const std::string& text)> saving;
};

// Runs the picture load reads (passing on the watcher it is given) as Posterize does after Open
// and writes the result to target; returns the final status text. name is the picture's file for
// the texts. When the run will quantize, the rows go into the quantizer as the decoder finishes
// them.
std::string posterizeLoading(const std::function<Bitmap(RowWatcher*)>& load,
                             const std::string& name, const RunSettings& settings,
                             const ResultTarget& target);
// The same for the picture in a file.
std::string posterizeFile(const std::string& path, const RunSettings& settings,
                          const ResultTarget& target);

// The note for a result asked for as an indexed PNG and written as truecolour.
void noteTruecolourPng(std::ostream& err, const std::string& file);

// "kamiro-cli: " and the message, naming the file unless the message does already.
void reportFailure(std::ostream& err, const std::string& file, const std::exception& e);

}  // namespace kamiro::cli
