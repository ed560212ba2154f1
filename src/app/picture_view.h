#pragma once
// Paints a bitmap the window owns: stretched over the widget, at its own size, or scaled to fit
// with its proportions kept and centred.

#include <QWidget>

#include "platform/bitmap.h"

namespace kamiro {

enum class PictureFit { Stretch, OwnSize, Proportional };

class PictureView : public QWidget {
    Q_OBJECT
  public:
    explicit PictureView(PictureFit fit, QWidget* parent = nullptr);

    // The bitmap stays the caller's; it must outlive the view or be replaced first.
    void setBitmap(const Bitmap* bitmap);
    const Bitmap* bitmap() const { return bitmap_; }
    void setFit(PictureFit fit);
    PictureFit fit() const { return fit_; }
    // Where the picture lands inside the widget.
    QRect pictureRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const Bitmap* bitmap_ = nullptr;
    PictureFit fit_;
};

}  // namespace kamiro
