/*
 * Draws a borrowed bitmap and works out where it lands: pictureRect turns the fit, the zoom and
 * the widget's size into one rectangle that painting relies on. A repaint picks its bitmap through
 * shownBitmap, then either has Qt draw the whole image or has a ViewScaler make just the exposed
 * tile. The scalers hold work derived from the pixels, so code that writes into the bitmap has to
 * call pictureChanged afterwards.
 */
#include "picture_view.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kamiro {

namespace {

// Painting reads the rows as three-byte BGR, so a bitmap in another pixel format is left undrawn
// rather than misread.
bool showable(const Bitmap* bitmap) {
    return bitmap != nullptr && !bitmap->empty() && bitmap->pixelFormat() == PixelFormat::pf24bit;
}

}  // namespace

PictureView::PictureView(PictureFit fit, QWidget* parent) : QWidget(parent), fit_(fit) {}

void PictureView::setBitmap(const Bitmap* bitmap) {
    bitmap_ = bitmap;
    pictureChanged();
}

void PictureView::setFit(PictureFit fit) {
    fit_ = fit;
    zoom_ = 1.0;
    // This also drops a scaler given through takeScaler, as setBitmap does, so one made ahead has
    // to be handed over after both calls.
    scaler_.forget();
    comparisonScaler_.forget();
    update();
    emit scaleChanged();
}

void PictureView::setZoom(double zoom) {
    fit_ = PictureFit::OwnSize;
    zoom_ = zoom;
    update();
    emit scaleChanged();
}

void PictureView::shrinkToFit() {
    fit_ = PictureFit::ShrinkToFit;
    zoom_ = 1.0;
    update();
    emit scaleChanged();
}

void PictureView::pictureChanged() {
    scaler_.forget();
    update();
}

QSize PictureView::zoomedSize() const {
    if (bitmap_ == nullptr || bitmap_->empty()) {
        return {};
    }
    auto scaled = [this](int length) {
        // A 30-pixel side at zoom 0.01 would round to 0; it is held at 1 so that a tiny picture
        // keeps a size.
        return std::max(1, static_cast<int>(std::lround(length * zoom_)));
    };
    return {scaled(bitmap_->width()), scaled(bitmap_->height())};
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
            return QRect(QPoint(0, 0), zoomedSize());
        case PictureFit::Proportional:
            return centred(own.scaled(size(), Qt::KeepAspectRatio));
        case PictureFit::ShrinkToFit: {
            const bool fits = own.width() <= width() && own.height() <= height();
            // Scaling works in whole numbers: 10000 x 10 in a 500 x 500 widget gives 500 x 0,
            // which expandedTo turns into 500 x 1.
            return centred(fits ? own : own.scaled(size(), Qt::KeepAspectRatio).expandedTo({1, 1}));
        }
    }
    return {};
}

QRect PictureView::centred(QSize fitted) const {
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

double PictureView::scale() const {
    if (bitmap_ == nullptr || bitmap_->empty()) {
        return 0.0;
    }
    if (fit_ == PictureFit::OwnSize) {
        return zoom_;
    }
    return static_cast<double>(pictureRect().width()) / bitmap_->width();
}

void PictureView::setComparisonSource(std::function<const Bitmap*()> source) {
    comparisonSource_ = std::move(source);
}

void PictureView::setComparing(bool comparing) {
    if (comparing_ != comparing) {
        comparing_ = comparing;
        update();
    }
}

const Bitmap* PictureView::shownBitmap() const {
    if (comparing_ && comparisonSource_ && showable(bitmap_)) {
        const Bitmap* other = comparisonSource_();
        // pictureRect and scale go by bitmap_ alone, so a picture of another size would be drawn
        // distorted; the bitmap itself is shown instead.
        if (showable(other) && other->width() == bitmap_->width() &&
            other->height() == bitmap_->height()) {
            return other;
        }
    }
    return bitmap_;
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fit_ == PictureFit::ShrinkToFit) {
        emit scaleChanged();
    }
}

void PictureView::paintEvent(QPaintEvent* event) {
    const Bitmap* shown = shownBitmap();
    if (!showable(shown)) {
        return;
    }
    if (fit_ == PictureFit::OwnSize || fit_ == PictureFit::ShrinkToFit) {
        paintScaled(event->rect(), *shown);
        return;
    }
    // Wraps the rows where they are: the view shows the bitmap, not a copy of it.
    const QImage image(shown->pixels(), shown->width(), shown->height(),
                       static_cast<qsizetype>(shown->stride()), QImage::Format_BGR888);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, fit_ == PictureFit::Proportional);
    painter.drawImage(pictureRect(), image);
}

// Only the exposed part is made, at the scale shown: a zoomed 24-megapixel picture costs no more
// per repaint than the screen pixels it covers.
void PictureView::paintScaled(QRect exposed, const Bitmap& picture) {
    const QRect target = pictureRect();
    const QRect area = exposed.intersected(target);
    if (area.isEmpty()) {
        return;
    }
    // The address tells the two pictures apart; with a scaler each, switching the comparison on
    // and off does not mix their copies.
    ViewScaler& scaler = &picture == bitmap_ ? scaler_ : comparisonScaler_;
    // The scaler counts from the picture's own corner: with target at (100, 50), an area at (120,
    // 60) is asked for as (20, 10).
    const QImage tile = scaler.render(picture, target.size(), area.translated(-target.topLeft()));
    QPainter(this).drawImage(area.topLeft(), tile);
}

}  // namespace kamiro
