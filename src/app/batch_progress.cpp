/*
 * The bar itself holds the count; it is borrowed, and must outlive this object, whose destructor
 * hides it.
 */
#include "batch_progress.h"

#include <QProgressBar>

namespace kamiro {

BatchProgress::BatchProgress(QProgressBar* bar, int files) : bar_(bar) {
    bar_->setRange(0, files);
    bar_->setValue(0);
    bar_->show();
}

BatchProgress::~BatchProgress() {
    bar_->hide();
}

void BatchProgress::fileDone() {
    bar_->setValue(bar_->value() + 1);
    bar_->repaint();
}

}  // namespace kamiro
