#pragma once
// A whole file's bytes, for tests that compare what a program wrote.

#include <filesystem>
#include <string>

namespace kamiro::testing {

// Empty when the file cannot be read.
std::string fileContents(const std::filesystem::path& path);

}  // namespace kamiro::testing
