#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "cli/cli_options.h"

namespace kamiro::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Parses argv into options. Returns an exit code when the program should stop here (help shown:
// 0; wrong usage, reported on standard error: 2).
std::optional<int> parseCommandLine(int argc, char** argv, CliOptions& options);

// A --memory size: a whole number of bytes, or with K, M, G or T (KB … TB too, any case) for
// powers of 1024; nullopt when malformed, 0 or too large.
std::optional<std::uint64_t> parseMemorySize(const std::string& text);

}  // namespace kamiro::cli
