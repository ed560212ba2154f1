// Preview: while it is ticked, the poster follows the controls, a new run after every change.

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <utility>

#include "color_panel.h"
#include "main_window.h"
#include "run_thread.h"
#include "up_down.h"

namespace kamiro {

void MainWindow::previewChange() {
    // Followed once the change is whole: a colour button's click, for one, also enables or
    // disables Greyscale after it has been ticked, and several changes come as one.
    if (!std::exchange(previewQueued_, true)) {
        QMetaObject::invokeMethod(this, &MainWindow::followChange, Qt::QueuedConnection);
    }
}

void MainWindow::followChange() {
    previewQueued_ = false;
    if (!c_.previewBox->isChecked() || !runObjects_ || automating_ || closeRequested_) {
        return;
    }
    if (runAtWork()) {
        // The run at work stops at its next stage; the new one starts when it has.
        previewWaiting_ = true;
        thread_->requestStop();
        return;
    }
    posterizeNotingOptions();
}

void MainWindow::startWaitingPreview() {
    if (std::exchange(previewWaiting_, false)) {
        followChange();
    }
}

void MainWindow::connectPreviewChanges() {
    for (QAbstractButton* b : c_.colorButtons) {
        // Only the button ticked, not the one it unticks: one run for one change.
        connect(b, &QAbstractButton::toggled, this, [this](bool on) {
            if (on) {
                previewChange();
            }
        });
    }
    for (QAbstractButton* b : {c_.solidBackgroundBox, c_.removeIsolatedPixelsBox, c_.noOutlineBox,
                               c_.greyscaleBox, c_.antialiasingBox, c_.mosaicBox}) {
        connectPreview(b, &QAbstractButton::toggled);
    }
    connectPreview(c_.tileSizeSpinner, &UpDown::clicked);
    connectPreview(c_.outlineColorPanel, &ColorPanel::colorChanged);
    connectPreview(c_.backgroundColorPanel, &ColorPanel::colorChanged);
    // Ticked, the box shows the poster of the controls as they stand.
    connectPreview(c_.previewBox, &QAbstractButton::toggled);
}

}  // namespace kamiro
