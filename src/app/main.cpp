#include <QApplication>
#include <memory>

#include "dialogs.h"
#include "io/picture_reader.h"
#include "start_up.h"

int main(int argc, char* argv[]) {
    kamiro::setUpPictureReading();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kamiro"));
    QApplication::setApplicationVersion(QStringLiteral("1.05"));
    const auto window =
        kamiro::startMainWindow(QApplication::arguments(), std::make_unique<kamiro::QtDialogs>());
    return QApplication::exec();
}
