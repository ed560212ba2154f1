#pragma once
#include <iosfwd>

#include "cli/cli_options.h"

namespace kamiro::cli {

// The folder batch without its dialogs; returns the exit code.
int runBatch(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kamiro::cli
