#pragma once
// The program's start: the window shown, and the picture the command line names opened in it
// (the file manager's "Open with" passes one).

#include <QStringList>
#include <memory>

#include "dialogs.h"
#include "main_window.h"

namespace kamiro {

// arguments as QCoreApplication::arguments() gives them, the program's name first. --help and
// --version, and options it does not know, end the program after telling so.
std::unique_ptr<MainWindow> startMainWindow(const QStringList& arguments,
                                            std::unique_ptr<Dialogs> dialogs);

}  // namespace kamiro
