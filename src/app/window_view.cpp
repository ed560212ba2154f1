// The view's zoom and comparison, and the Ctrl shortcuts beside the buttons' Alt accelerators.

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <functional>

#include "main_window.h"
#include "picture_view.h"
#include "view_zoom.h"

namespace kamiro {

void MainWindow::connectView() {
    zoom_ = new ViewZoom(c_.pictureArea, c_.pictureView, c_.statusBar, this);
    // The picture as opened, for as long as the run objects hold it.
    c_.pictureView->setComparisonSource(
        [this]() -> const Bitmap* { return runObjects_ ? &runObjects_->loadedBitmap : nullptr; });

    // A click on a disabled button does nothing: Ctrl+S saves only when Save is enabled.
    auto clicks = [](QPushButton* button) { return [button] { button->click(); }; };
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoom_->zoomIn(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoom_->zoomIn(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoom_->zoomOut(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_0), [this] { zoom_->fit(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_1), [this] { zoom_->ownSize(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_O), clicks(c_.openButton)},
        {QKeySequence(Qt::CTRL | Qt::Key_S), clicks(c_.saveButton)},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), clicks(c_.quitButton)},
    };
    for (const auto& [sequence, action] : keys) {
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);
    }
}

}  // namespace kamiro
