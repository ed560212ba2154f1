#include "color_panel.h"

#include <QMouseEvent>

namespace kamiro {

ColorPanel::ColorPanel(RgbValue color, QWidget* parent) : QFrame(parent), color_(color) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setColor(color);
}

void ColorPanel::setColor(RgbValue color) {
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(redOf(color), greenOf(color), blueOf(color)));
    setPalette(p);
}

void ColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QFrame::mouseReleaseEvent(event);
}

}  // namespace kamiro
