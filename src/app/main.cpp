#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "dialogs.h"
#include "io/picture_reader.h"
#include "platform/plain_message.h"
#include "start_up.h"

int main(int argc, char* argv[]) {
    kamiro::setUpPictureReading();
    if (const auto answered = kamiro::answerWithoutWindow(argc, argv)) {
        return *answered;
    }
    std::unique_ptr<QApplication> app;
    kamiro::startOnDisplay([&] { app = std::make_unique<QApplication>(argc, argv); });
    kamiro::nameApplication();
    // The handlers catch what they raise; this catches what making the window itself raises
    // (memory running out, say), which would otherwise end the program with a type name.
    try {
        const auto window = kamiro::startMainWindow(QApplication::arguments(),
                                                    std::make_unique<kamiro::QtDialogs>());
        return QApplication::exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kamiro: %s\n", kamiro::plainMessage(e).c_str());
        return 1;
    }
}
