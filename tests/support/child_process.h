#pragma once
// Runs a program as a child process (no shell), with standard input from a file and standard
// output and error captured.

#include <string>
#include <vector>

namespace kamiro::testing {

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::string& stdinFile = "/dev/null");

}  // namespace kamiro::testing
