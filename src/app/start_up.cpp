#include "start_up.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace kamiro {

namespace {

// The picture named on the command line, as a full path; further names are not looked at.
std::optional<std::string> pictureArgument(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Gives pictures a poster look."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("picture"),
                                 QStringLiteral("The picture to open at start."),
                                 QStringLiteral("[picture]"));
    parser.process(arguments);
    const QStringList names = parser.positionalArguments();
    if (names.isEmpty() || names.front().isEmpty()) {
        return std::nullopt;
    }
    return QFileInfo(names.front()).absoluteFilePath().toStdString();
}

}  // namespace

std::unique_ptr<MainWindow> startMainWindow(const QStringList& arguments,
                                            std::unique_ptr<Dialogs> dialogs) {
    const std::optional<std::string> picture = pictureArgument(arguments);
    auto window = std::make_unique<MainWindow>(std::move(dialogs));
    window->show();
    if (picture) {
        window->openPath(*picture);
    }
    return window;
}

}  // namespace kamiro
