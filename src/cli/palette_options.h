#pragma once
// The command line's palette options: --best-colors, --colors-from FILE and --keep-color RRGGBB,
// kept in one place so the rest of the command line only calls in here.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace kamiro::cli {

// The values as typed, checked after parsing.
struct PaletteTexts {
    std::vector<std::string> keepColors;
};

void addPaletteOptions(CLI::App& app, CliOptions& options, PaletteTexts& texts);

// The --colors count's problem, empty when it is good: with --colors-from any count from 1 to
// 256 chooses that many of the file's colours; without it, the counts of the window.
std::string colorCountProblem(const std::string& text, const CliOptions& options);

// Converts the typed values; the first problem in plain words, or empty.
std::string takePaletteValues(const PaletteTexts& texts, CliOptions& options);

// Palette options that do not go together with each other or the others; empty when they do.
std::string paletteCombinationProblem(const CliOptions& options);

// Reads the --colors-from file into options; the line to print when it cannot be read.
std::optional<std::string> readColorsFrom(CliOptions& options);

}  // namespace kamiro::cli
