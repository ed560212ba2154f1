#pragma once
// Zooming the window's view and comparing it with the picture as opened: Ctrl + wheel about the
// pointer, the zoom keys, a double click between fit and own size, the right mouse button or
// the '\' key held for the comparison, and the zoom field in the status bar. Display only: the
// view's bitmap is never touched.

#include <QObject>
#include <QPoint>

class QLabel;
class QScrollArea;
class QStatusBar;
class QWidget;

namespace kamiro {

class PictureView;

class ViewZoom : public QObject {
    Q_OBJECT
  public:
    // Watches the area's viewport and window's keys; adds the zoom field to bar, where it
    // appears with the first zoom, so that a window never zoomed looks as it always did.
    ViewZoom(QScrollArea* area, PictureView* view, QStatusBar* bar, QWidget* window);

    // About the middle of the area.
    void zoomIn();
    void zoomOut();
    void ownSize();
    // The whole picture in the area, never enlarged.
    void fit();
    // Open put a new picture in the view at its own size: it is fitted when the user chose fit.
    void pictureOpened();
    // Whether the next picture opened is fitted.
    bool fitChosen() const { return fitChosen_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool hasPicture() const;
    QPoint areaMiddle() const;
    // To scale, keeping the picture point under anchor (viewport coordinates) where it is.
    void zoomAbout(double scale, QPoint anchor);
    void step(bool in, QPoint anchor);
    void toggleFit(QPoint anchor);
    void showField();
    void showLevel();
    bool pointerEvent(QEvent* event, QPoint offset);
    bool windowEvent(QEvent* event);
    void holdComparison(bool& held, bool now);

    QScrollArea* area_;
    QWidget* viewport_;
    PictureView* view_;
    QLabel* field_;
    bool fitChosen_ = false;
    int wheelAngle_ = 0;
    bool buttonHeld_ = false;
    bool keyHeld_ = false;
};

}  // namespace kamiro
