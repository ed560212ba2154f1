// Dropping a picture file onto the window opens it as Open would.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPushButton>
#include <QTimer>

#include "dropped_file.h"
#include "main_window.h"

namespace kamiro {

std::optional<std::string> MainWindow::droppablePicture(const QMimeData* data) const {
    // Open is disabled while a run or a batch works: a drop then must not replace their objects.
    if (!c_.openButton->isEnabled()) {
        return std::nullopt;
    }
    return droppedFile(data);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (droppablePicture(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::optional<std::string> path = droppablePicture(event->mimeData());
    if (!path) {
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over, so that the program the file came from is not kept waiting
    // on loading or on a message box.
    QTimer::singleShot(0, this, [this, file = *path] { openDroppedPicture(file); });
}

void MainWindow::openDroppedPicture(const std::string& path) {
    if (c_.openButton->isEnabled()) {
        openPath(path);
    }
}

}  // namespace kamiro
