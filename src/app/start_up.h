#pragma once
// The program's start: the window shown, and the picture the command line names opened in it
// (the file manager's "Open with" passes one).

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "dialogs.h"
#include "main_window.h"

namespace kamiro {

// The program's name and version, as --version and the dialogs show them.
void nameApplication();

// --help and --version need no display: with either among argv, they are answered here, before
// the window's application starts, and the program's exit status comes back.
std::optional<int> answerWithoutWindow(int argc, char** argv);

// Runs makeApplication; when no display can be reached there, says so in one sentence and ends
// the program with status 1 instead of Qt's abort.
void startOnDisplay(const std::function<void()>& makeApplication);

// arguments as QCoreApplication::arguments() gives them, the program's name first. --help and
// --version, and options it does not know, end the program after telling so.
std::unique_ptr<MainWindow> startMainWindow(const QStringList& arguments,
                                            std::unique_ptr<Dialogs> dialogs);

}  // namespace kamiro
