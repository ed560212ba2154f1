#include "color_panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kamiro {

ColorPanel::ColorPanel(RgbValue color, QWidget* parent) : QFrame(parent), color_(color) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setColor(color);
}

void ColorPanel::setColor(RgbValue color) {
    const bool changed = color != color_;
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(redOf(color), greenOf(color), blueOf(color)));
    setPalette(p);
    if (changed) {
        emit colorChanged();
    }
}

void ColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QFrame::mouseReleaseEvent(event);
}

void ColorPanel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ColorPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (hasFocus()) {
        paintFocusFrame(this);
    }
}

// In the selection colour with a light line inside, so that it shows on any panel colour; the
// style's own dotted frame is too faint (or left out) on a flat colour.
void paintFocusFrame(QWidget* widget) {
    QPainter painter(widget);
    const QPalette& palette = widget->palette();
    painter.setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter.drawRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(palette.color(QPalette::HighlightedText), 1));
    painter.drawRect(QRectF(widget->rect()).adjusted(2.5, 2.5, -2.5, -2.5));
}

}  // namespace kamiro
