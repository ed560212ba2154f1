#pragma once
// A flat panel showing one colour; a click on it is reported like a button's.

#include <QFrame>

#include "platform/color.h"

namespace kamiro {

class ColorPanel : public QFrame {
    Q_OBJECT
  public:
    ColorPanel(RgbValue color, QWidget* parent = nullptr);

    RgbValue color() const { return color_; }
    void setColor(RgbValue color);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    RgbValue color_;
};

}  // namespace kamiro
