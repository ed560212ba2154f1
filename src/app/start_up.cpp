#include "start_up.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "platform/licence.h"

namespace kamiro {

namespace {

// The picture named on the command line, as a full path; further names are not looked at.
std::optional<std::string> pictureArgument(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Gives pictures a poster look."));
    parser.addHelpOption();
    // Qt's own version option has no room for the licence notice.
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("picture"),
                                 QStringLiteral("The picture to open at start."),
                                 QStringLiteral("[picture]"));
    parser.process(arguments);
    if (parser.isSet(version)) {
        std::printf("%s %s\n%s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()), kLicenceNotice);
        std::exit(EXIT_SUCCESS);
    }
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
