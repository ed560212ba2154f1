#include <QApplication>
#include <memory>

#include "dialogs.h"
#include "main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kamiro"));
    kamiro::MainWindow window(std::make_unique<kamiro::QtDialogs>());
    window.show();
    return QApplication::exec();
}
