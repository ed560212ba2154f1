#pragma once
#include <iosfwd>
#include <string>

#include "cli/cli_options.h"

namespace kamiro::cli {

// The result file of one picture: -o with the save extension rules (a name ending in ".bmp"
// writes BMP), the default name inside the folder when -o names one (or ends in '/'), else the
// picture's path without its extension plus "-kamiro" and the extension.
std::string resultPathFor(const CliOptions& options, const std::string& picture);

// Posterizes the pictures one after another; returns the exit code.
int posterizePictures(const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kamiro::cli
