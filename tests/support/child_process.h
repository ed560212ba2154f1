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

struct ChildOptions {
    std::string stdinFile = "/dev/null";
    std::string workingDir;            // empty: the test's own
    long long fileSizeLimit = -1;      // bytes the child may write to a file; -1: no limit
    long long addressSpaceLimit = -1;  // bytes of address space the child may map; -1: no limit
    // A child still running after this is stopped, so a hang fails the test instead of blocking it.
    unsigned timeoutSeconds = 60;
};

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options);

inline ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                            const std::string& stdinFile = "/dev/null") {
    ChildOptions options;
    options.stdinFile = stdinFile;
    return runChild(program, args, options);
}

}  // namespace kamiro::testing
