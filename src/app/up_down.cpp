#include "up_down.h"

#include <QToolButton>
#include <algorithm>

namespace kamiro {

namespace {

QToolButton* makeArrow(Qt::ArrowType arrow, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

UpDown::UpDown(int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      position_(std::clamp(position, minimum, maximum)),
      down_(makeArrow(Qt::LeftArrow, "down", this)),
      up_(makeArrow(Qt::RightArrow, "up", this)) {
    connect(down_, &QToolButton::clicked, this, &UpDown::stepDown);
    connect(up_, &QToolButton::clicked, this, &UpDown::stepUp);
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

void UpDown::resizeEvent(QResizeEvent*) {
    const int half = width() / 2;
    down_->setGeometry(0, 0, half, height());
    up_->setGeometry(half, 0, width() - half, height());
}

}  // namespace kamiro
