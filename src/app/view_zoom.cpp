/*
 * Filters the events of the view, its viewport and the window, and turns them into zooming and
 * comparing. Zoom steps and own size end in zoomAbout, which sizes the view itself and scrolls it;
 * fit hands the sizing back to the scroll area. fitChosen_ remembers which of the two came last,
 * so that pictureOpened can fit the next picture. Anchors are in viewport coordinates throughout.
 */
#include "view_zoom.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "picture_view.h"
#include "zoom_steps.h"

namespace kamiro {

namespace {
constexpr int kWheelNotch = 120;  // angle delta of one wheel notch
}  // namespace

ViewZoom::ViewZoom(QScrollArea* area, PictureView* view, QStatusBar* bar, QWidget* window)
    : QObject(window),
      area_(area),
      viewport_(area->viewport()),
      view_(view),
      field_(new QLabel(bar)) {
    field_->setObjectName(QStringLiteral("ZoomField"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setMinimumWidth(field_->fontMetrics().horizontalAdvance(QStringLiteral("Fit (100 %)")) +
                            8);
    bar->addPermanentWidget(field_);
    field_->hide();
    connect(view_, &PictureView::scaleChanged, this, &ViewZoom::showLevel);
    // The view sees events first; what it leaves passes on to the viewport around it.
    view_->installEventFilter(this);
    viewport_->installEventFilter(this);
    // Key events reach the window when the focused widget leaves them unhandled.
    window->installEventFilter(this);
}

// zoomAbout relies on this check before it reads the bitmap and divides by the shown size.
bool ViewZoom::hasPicture() const {
    const PictureFit fit = view_->fit();
    return view_->scale() > 0 && (fit == PictureFit::OwnSize || fit == PictureFit::ShrinkToFit);
}

QPoint ViewZoom::areaMiddle() const {
    return area_->viewport()->rect().center();
}

void ViewZoom::zoomIn() {
    step(true, areaMiddle());
}

void ViewZoom::zoomOut() {
    step(false, areaMiddle());
}

void ViewZoom::ownSize() {
    zoomAbout(1.0, areaMiddle());
}

void ViewZoom::step(bool in, QPoint anchor) {
    const double scale = view_->scale();
    const double next = in ? zoomStepIn(scale) : zoomStepOut(scale);
    // An unchanged scale needs no work, except while fitted: there the zoom must still become a
    // fixed one that no longer follows the area's size.
    if (next != scale || view_->fit() == PictureFit::ShrinkToFit) {
        zoomAbout(next, anchor);
    }
}

void ViewZoom::zoomAbout(double scale, QPoint anchor) {
    if (!hasPicture()) {
        return;
    }
    // The picture point under the anchor, in picture pixels.
    const QRect shown = view_->pictureRect();
    const double width = view_->bitmap()->width();
    const double height = view_->bitmap()->height();
    const QPoint inView = anchor - view_->pos();
    const double x = std::clamp((inView.x() - shown.x()) * width / shown.width(), 0.0, width);
    const double y = std::clamp((inView.y() - shown.y()) * height / shown.height(), 0.0, height);

    fitChosen_ = false;
    showField();
    view_->setZoom(scale);
    // A resizable area would override the size set next. The scroll bars come last, because
    // setValue is held to a range that depends on the view's new size.
    area_->setWidgetResizable(false);
    view_->resize(view_->zoomedSize());
    area_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(x * scale - anchor.x())));
    area_->verticalScrollBar()->setValue(static_cast<int>(std::lround(y * scale - anchor.y())));
}

void ViewZoom::fit() {
    if (!hasPicture()) {
        return;
    }
    fitChosen_ = true;
    showField();
    view_->shrinkToFit();
    // The area now sizes the view to its viewport again.
    area_->setWidgetResizable(true);
}

void ViewZoom::toggleFit(QPoint anchor) {
    if (view_->fit() == PictureFit::ShrinkToFit) {
        zoomAbout(1.0, anchor);
    } else {
        fit();
    }
}

void ViewZoom::pictureOpened() {
    if (fitChosen_) {
        fit();
    }
}

void ViewZoom::showField() {
    field_->show();
    showLevel();
}

void ViewZoom::showLevel() {
    // Without a picture to zoom the field stays in place but empty.
    field_->setText(hasPicture() ? zoomText(view_->scale(), view_->fit() == PictureFit::ShrinkToFit)
                                 : QString());
}

void ViewZoom::holdComparison(bool& held, bool now) {
    held = now;
    // held is one of these two flags, so letting go of the button while the key is still down
    // keeps the comparison on.
    view_->setComparing(buttonHeld_ || keyHeld_);
}

bool ViewZoom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        // The view's position turns its coordinates into the viewport's: scrolled to -200, a
        // pointer at 500 in the view is at 300 in the viewport.
        return pointerEvent(event, view_->pos());
    }
    // Compared, not called: the filter also sees the events of the area's own destruction.
    if (watched == viewport_) {
        return pointerEvent(event, QPoint(0, 0));
    }
    return windowEvent(event);
}

// offset: where the receiver's origin lies in the viewport.
bool ViewZoom::pointerEvent(QEvent* event, QPoint offset) {
    switch (event->type()) {
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (!wheel->modifiers().testFlag(Qt::ControlModifier) || !hasPicture()) {
                // Left to the area, which scrolls by it.
                return false;
            }
            // Fine-grained wheels add up to whole notches.
            wheelAngle_ += wheel->angleDelta().y();
            const QPoint anchor = wheel->position().toPoint() + offset;
            // Three turns of 50 make 150: one step, with 30 kept for the next event. Turning back
            // uses up the remainder first.
            for (; wheelAngle_ >= kWheelNotch; wheelAngle_ -= kWheelNotch) {
                step(true, anchor);
            }
            for (; wheelAngle_ <= -kWheelNotch; wheelAngle_ += kWheelNotch) {
                step(false, anchor);
            }
            // Taken even when no full notch was reached, or the area would scroll while Ctrl is
            // held.
            return true;
        }
        case QEvent::MouseButtonPress:
        // The second press of a quick pair arrives as a double click instead of a press, so the
        // right button must start the comparison from either.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                holdComparison(buttonHeld_, true);
                return true;
            }
            if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton &&
                hasPicture()) {
                toggleFit(mouse->position().toPoint() + offset);
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                holdComparison(buttonHeld_, false);
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool ViewZoom::windowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Backslash) {
                return false;
            }
            // Held keys repeat as pairs of release and press; only the real ones count.
            if (!key->isAutoRepeat()) {
                holdComparison(keyHeld_, event->type() == QEvent::KeyPress);
            }
            // Repeats are swallowed as well, so they go no further than the real presses.
            return true;
        }
        case QEvent::WindowDeactivate:
            // A release that goes to another window must not leave the comparison on.
            holdComparison(keyHeld_, false);
            holdComparison(buttonHeld_, false);
            // The window still handles its own deactivation.
            return false;
        default:
            return false;
    }
}

}  // namespace kamiro
