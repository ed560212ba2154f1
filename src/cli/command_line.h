#pragma once
#include <optional>

#include "cli/cli_options.h"

namespace kamiro::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Parses argv into options. Returns an exit code when the program should stop here (help shown:
// 0; wrong usage, reported on standard error: 2).
std::optional<int> parseCommandLine(int argc, char** argv, CliOptions& options);

}  // namespace kamiro::cli
