#pragma once
// Runs a program with a terminal as its standard input, output and error, for what a program
// does differently when a person is watching.

#include <string>
#include <vector>

#include "support/child_process.h"

namespace kamiro::testing {

// out holds everything the program wrote to the terminal (output and error together, with the
// terminal's "\r\n" line ends); err stays empty.
ChildResult runOnTerminal(const std::string& program, const std::vector<std::string>& args);

}  // namespace kamiro::testing
