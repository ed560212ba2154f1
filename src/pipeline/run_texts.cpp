/*
 * Builds the status texts of a run; StageTexts hands show_ the text of each starting stage that
 * has one.
 */
#include "run_texts.h"

#include "platform/path_parts.h"
#include "platform/tick.h"

namespace kamiro {

namespace {

// " name: ", with which the texts of a picture begin.
std::string named(const std::string& currentFile) {
    // Parentheses, not braces: std::string{1, ' '} would hold two characters, code 1 and a space.
    std::string text(1, ' ');
    text += fileNamePart(currentFile);
    text += ": ";
    return text;
}

}  // namespace

std::string stageText(RunStage stage, const std::string& currentFile) {
    const char* doing = nullptr;
    switch (stage) {
        case RunStage::IsolatedPixels:
            doing = "Removing loose pixels...";
            break;
        case RunStage::Outline:
            doing = "Generating outline...";
            break;
        case RunStage::Antialias:
            doing = "Antialiasing...";
            break;
        // The other stages give an empty string, which stageStarts takes as nothing to show.
        default:
            return {};
    }
    return named(currentFile) + doing;
}

std::string savingText(const std::string& outputFile) {
    return " Saving " + fileNamePart(outputFile) + " ...";
}

std::string finalText(const std::string& currentFile, std::int32_t milliseconds, int removed) {
    return named(currentFile) + "Processing time: " + std::to_string(milliseconds) + " ms,  " +
           std::to_string(removed) + " Pixels removed.";
}

std::int32_t millisecondsSince(std::uint32_t startTick) {
    // Unsigned subtraction keeps the difference right when the tick count wraps past zero: start
    // 0xFFFFFFF0, now 0x10 gives 32.
    return static_cast<std::int32_t>(tickCount() - startTick);
}

void StageTexts::stageStarts(RunStage stage) {
    if (std::string text = stageText(stage, currentFile_); !text.empty()) {
        show_(text);
    }
}

}  // namespace kamiro
