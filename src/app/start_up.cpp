#include "start_up.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

std::vector<QString> gQtMessages;  // Qt's own texts while the application starts

// Qt tells of a missing display in several lines and then aborts; one sentence says it all.
void quietStartHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(
            "kamiro: no display could be reached to show the window on (DISPLAY or "
            "WAYLAND_DISPLAY unset or unreachable); kamiro-cli works without one.\n",
            stderr);
        std::_Exit(EXIT_FAILURE);
    }
    gQtMessages.push_back(message);
}

}  // namespace

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Kamiro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.05"));
}

std::optional<int> answerWithoutWindow(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        for (const char* option : {"-h", "--help", "--help-all", "-?", "-v", "--version"}) {
            asked = asked || std::strcmp(argv[i], option) == 0;
        }
    }
    if (!asked) {
        return std::nullopt;
    }
    QCoreApplication app(argc, argv);
    nameApplication();
    pictureArgument(QCoreApplication::arguments());  // answers and ends the program
    return EXIT_SUCCESS;
}

void startOnDisplay(const std::function<void()>& makeApplication) {
    const QtMessageHandler previous = qInstallMessageHandler(quietStartHandler);
    makeApplication();
    qInstallMessageHandler(previous);
    // The application started after all: what Qt said on the way is for the user as usual.
    for (const QString& message : gQtMessages) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    gQtMessages.clear();
}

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
