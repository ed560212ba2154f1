#pragma once
// A horizontal spinner of two arrow buttons with a position inside a range; no wrap-around. With
// the focus it takes the arrow keys, Page Up/Down (ten steps), Home/End and typed digits.

#include <QElapsedTimer>
#include <QWidget>

class QToolButton;

namespace kamiro {

class UpDown : public QWidget {
    Q_OBJECT
  public:
    UpDown(int minimum, int maximum, int position, QWidget* parent = nullptr);

    int position() const { return position_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setPosition(int position);

    // The arrows as a user clicks them: one step, held at the ends of the range.
    void stepUp();
    void stepDown();

    QToolButton* downButton() const { return down_; }
    QToolButton* upButton() const { return up_; }

  signals:
    // After either arrow was clicked, also when the position stayed at an end.
    void clicked();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int minimum_;
    int maximum_;
    int position_;
    QToolButton* down_;
    QToolButton* up_;
    void showFocus(bool focused);
    QString typed_;  // digits typed in a row
    QElapsedTimer sinceTyped_;
};

}  // namespace kamiro
