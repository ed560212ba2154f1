#pragma once
// One run of the window, as its thread and its end see it.

#include <cstdint>
#include <memory>
#include <string>

#include "main_window.h"

namespace kamiro {

// What one run of the window works with, on its thread: the picture's objects, held by the
// window, which leaves them alone until the run ends, and a view of the run's own.
struct MainWindow::WindowRun {
    std::unique_ptr<RunEvents> events;
    std::string currentFile;
    std::string outputFile;  // the batch's result, written on the run's thread; none otherwise
    int width = 0;
    int height = 0;
    std::uint32_t startTick = 0;
    std::int32_t milliseconds = 0;
    int removed = 0;
};

}  // namespace kamiro
