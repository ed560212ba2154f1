#pragma once
// A drag entering a widget and a drop on it, as the desktop sends them; each says whether the
// widget took it.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace kamiro::test {

inline bool sendDragEnter(QWidget* target, const QMimeData& data) {
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// A drop always follows the drag's entering.
inline bool sendDrop(QWidget* target, const QMimeData& data) {
    sendDragEnter(target, data);
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

}  // namespace kamiro::test
