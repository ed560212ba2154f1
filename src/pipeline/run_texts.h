#pragma once
// The status texts of a run, written once for the window and the command line: each turns the
// run's events into these texts, character for character the same.

#include <cstdint>
#include <functional>
#include <string>

#include "run.h"

namespace kamiro {

// " name: Removing loose pixels..." and the like for the stages that have a text; empty for the
// others. name is the part of currentFile after its last '/'.
std::string stageText(RunStage stage, const std::string& currentFile);

// " Saving " + the file-name part of outputFile + " ...", shown before a batch result is written.
std::string savingText(const std::string& outputFile);

// The text at the end of a run that ended normally (two blanks after the comma).
std::string finalText(const std::string& currentFile, std::int32_t milliseconds, int removed);

// The milliseconds since startTick, modulo 2^32 and read as signed, like the wrapping system tick
// they stand for.
std::int32_t millisecondsSince(std::uint32_t startTick);

// An observer that shows the text of every stage that has one.
class StageTexts : public RunObserver {
  public:
    StageTexts(std::string currentFile, std::function<void(const std::string&)> show)
        : currentFile_(std::move(currentFile)), show_(std::move(show)) {}
    void stageStarts(RunStage stage) override;

  private:
    std::string currentFile_;
    std::function<void(const std::string&)> show_;
};

}  // namespace kamiro
