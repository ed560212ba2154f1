/*
 * Steps an integer position by arrow buttons or keys. Each change of position after construction
 * goes through setPosition, which clamps it and emits nothing; the step methods and the handled
 * keys emit clicked themselves afterwards. The buttons refuse the focus, so key events arrive at
 * the widget, which colours the buttons to show that it has it.
 */
#include "up_down.h"

#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>

namespace kamiro {

namespace {

QToolButton* makeArrow(Qt::ArrowType arrow, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setObjectName(QString::fromLatin1(name));
    // A button held down keeps emitting clicked, and each one is a further step.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// minimum must not exceed maximum, as std::clamp requires it here and in setPosition.
UpDown::UpDown(int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      position_(std::clamp(position, minimum, maximum)),
      down_(makeArrow(Qt::LeftArrow, "down", this)),
      up_(makeArrow(Qt::RightArrow, "up", this)) {
    connect(down_, &QToolButton::clicked, this, &UpDown::stepDown);
    connect(up_, &QToolButton::clicked, this, &UpDown::stepUp);
    setFocusPolicy(Qt::StrongFocus);
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
}

void UpDown::stepUp() {
    setPosition(position_ + 1);
    emit clicked();
}

void UpDown::stepDown() {
    setPosition(position_ - 1);
    emit clicked();
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    constexpr int kPage = 10;
    constexpr qint64 kTypingPauseMs = 1000;  // digits further apart start a new number
    int position = position_;
    const int key = event->key();
    if (key == Qt::Key_Right || key == Qt::Key_Up) {
        ++position;
    } else if (key == Qt::Key_Left || key == Qt::Key_Down) {
        --position;
    } else if (key == Qt::Key_PageUp) {
        position += kPage;
    } else if (key == Qt::Key_PageDown) {
        position -= kPage;
    } else if (key == Qt::Key_Home) {
        position = minimum_;
    } else if (key == Qt::Key_End) {
        position = maximum_;
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Each digit takes effect at once, but typed_ keeps the digits as typed, not the clamped
        // position: in a range 5 to 60, 1 then 2 gives 5, then 12. A third quick digit starts a
        // new number.
        if (!sinceTyped_.isValid() || sinceTyped_.elapsed() > kTypingPauseMs ||
            typed_.size() >= 2) {
            typed_.clear();
        }
        sinceTyped_.start();
        typed_ += QChar(static_cast<char16_t>(u'0' + (key - Qt::Key_0)));
        position = typed_.toInt();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    setPosition(position);
    emit clicked();
}

// The arrows cover the whole spinner, so they show the focus: in the selection colour.
void UpDown::showFocus(bool focused) {
    for (QToolButton* arrow : {down_, up_}) {
        // Starting from the widget's own palette each time lets the unfocused case undo the
        // colours.
        QPalette p = palette();
        if (focused) {
            p.setColor(QPalette::Button, palette().color(QPalette::Highlight));
            p.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
        }
        arrow->setPalette(p);
    }
}

void UpDown::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    showFocus(true);
}

void UpDown::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    showFocus(false);
}

void UpDown::resizeEvent(QResizeEvent*) {
    const int half = width() / 2;
    down_->setGeometry(0, 0, half, height());
    // The right arrow takes the odd pixel: a width of 31 splits into 15 and 16.
    up_->setGeometry(half, 0, width() - half, height());
}

}  // namespace kamiro
