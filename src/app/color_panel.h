#pragma once
// A flat panel showing one colour; a click on it, or Space or Enter while it has the focus, is
// reported like a button's.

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
    // setColor gave the panel another colour.
    void colorChanged();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    RgbValue color_;
};

// The frame a panel with the keyboard focus shows.
void paintFocusFrame(QWidget* widget);

}  // namespace kamiro
