/*
 * Colours a label by the state of the mouse and hands its target to an opener when the left button
 * is released over it. The colour lives only in the palette's WindowText entry, which captionColor
 * reads back, so there is no separate state to keep in step.
 */
#include "link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace kamiro {

namespace {
const QColor kNavy(0, 0, 128);
const QColor kHover(0, 0, 255);
const QColor kPressed(255, 0, 0);
}  // namespace

LinkLabel::LinkLabel(const QString& caption, const QUrl& target, QWidget* parent)
    : QLabel(caption, parent),
      target_(target),
      opener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setCaptionColor(kNavy);
}

QColor LinkLabel::captionColor() const {
    return palette().color(QPalette::WindowText);
}

void LinkLabel::setCaptionColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    setCaptionColor(kHover);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    setCaptionColor(kNavy);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setCaptionColor(kPressed);
    }
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // Qt sends the release to the label that took the press, even when the mouse has left it.
    // Dragging off before letting go therefore cancels the click.
    const bool over = rect().contains(event->position().toPoint());
    setCaptionColor(over ? kHover : kNavy);
    // setOpener may have stored an empty function, and calling that would throw.
    if (over && opener_) {
        opener_(target_);
    }
}

}  // namespace kamiro
