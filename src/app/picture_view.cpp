#include "picture_view.h"

#include <QImage>
#include <QPainter>

namespace kamiro {

PictureView::PictureView(PictureFit fit, QWidget* parent) : QWidget(parent), fit_(fit) {}

void PictureView::setBitmap(const Bitmap* bitmap) {
    bitmap_ = bitmap;
    update();
}

void PictureView::setFit(PictureFit fit) {
    fit_ = fit;
    update();
}

QRect PictureView::pictureRect() const {
    if (bitmap_ == nullptr || bitmap_->empty()) {
        return {};
    }
    const QSize own(bitmap_->width(), bitmap_->height());
    switch (fit_) {
        case PictureFit::Stretch:
            return rect();
        case PictureFit::OwnSize:
            return QRect(QPoint(0, 0), own);
        case PictureFit::Proportional: {
            const QSize fitted = own.scaled(size(), Qt::KeepAspectRatio);
            return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                         fitted);
        }
    }
    return {};
}

void PictureView::paintEvent(QPaintEvent*) {
    if (bitmap_ == nullptr || bitmap_->empty() || bitmap_->pixelFormat() != PixelFormat::pf24bit) {
        return;
    }
    // Wraps the rows where they are: the view shows the bitmap, not a copy of it.
    const QImage image(bitmap_->pixels(), bitmap_->width(), bitmap_->height(),
                       static_cast<qsizetype>(bitmap_->stride()), QImage::Format_BGR888);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, fit_ == PictureFit::Proportional);
    painter.drawImage(pictureRect(), image);
}

}  // namespace kamiro
