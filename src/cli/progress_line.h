#pragma once
// A one-line progress display for terminals: "[done/total] name", redrawn in place.

#include <ostream>
#include <string>

namespace kamiro::cli {

bool isTerminal(const std::ostream& stream);

class ProgressLine {
  public:
    ProgressLine(bool enabled, std::ostream& out, int total)
        : enabled_(enabled), out_(out), total_(total) {}
    void show(int done, const std::string& name);
    // Removes the line so that ordinary text can follow.
    void clear();

  private:
    bool enabled_;
    std::ostream& out_;
    int total_;
    bool shown_ = false;
};

}  // namespace kamiro::cli
