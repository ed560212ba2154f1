/*
 * Draws and erases the progress line with terminal control codes, remembering in shown_ whether
 * there is anything to erase.
 */
#include "cli/progress_line.h"

#include <unistd.h>
#include <cstdio>
#include <iostream>

namespace kamiro::cli {

bool isTerminal(const std::ostream& stream) {
    if (&stream == &std::cout)
        return ::isatty(STDOUT_FILENO) == 1;
    if (&stream == &std::cerr)
        return ::isatty(STDERR_FILENO) == 1;
    return false;
}

void ProgressLine::show(int done, const std::string& name) {
    if (!enabled_)
        return;
    // Erasing to the line's end removes the tail of a longer previous name; without a newline, the
    // flush makes it appear.
    out_ << "\r\033[K[" << done << '/' << total_ << "] " << name << std::flush;
    shown_ = true;
}

void ProgressLine::clear() {
    if (!enabled_ || !shown_)
        return;
    out_ << "\r\033[K" << std::flush;
    shown_ = false;
}

}  // namespace kamiro::cli
