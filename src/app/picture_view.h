#pragma once
// Paints a bitmap the window owns: stretched over the widget, at its own size, or scaled to fit
// with its proportions kept and centred. At its own size it can be zoomed, or shrunk to fit the
// widget; and it can show, for comparison, another picture of the same size in its place.

#include <QWidget>
#include <functional>

#include "platform/bitmap.h"
#include "view_scaler.h"

namespace kamiro {

// ShrinkToFit: proportions kept, centred, never enlarged.
enum class PictureFit { Stretch, OwnSize, Proportional, ShrinkToFit };

class PictureView : public QWidget {
    Q_OBJECT
  public:
    explicit PictureView(PictureFit fit, QWidget* parent = nullptr);

    // The bitmap stays the caller's; it must outlive the view or be replaced first.
    void setBitmap(const Bitmap* bitmap);
    const Bitmap* bitmap() const { return bitmap_; }
    // A new way of showing a new picture: the zoom goes back to 100 %.
    void setFit(PictureFit fit);
    PictureFit fit() const { return fit_; }
    // Where the picture lands inside the widget.
    QRect pictureRect() const;

    // Own size times zoom (1 = 100 %); the owner sizes the widget to zoomedSize().
    void setZoom(double zoom);
    QSize zoomedSize() const;
    void shrinkToFit();
    // Screen pixels per picture pixel as the picture is shown (0 without a picture).
    double scale() const;
    // The bitmap's pixels changed: what was scaled from them is made again.
    void pictureChanged();
    // The halved copies of the bitmap's pixels, made elsewhere ahead of the first paint.
    void takeScaler(ViewScaler&& scaler) { scaler_ = std::move(scaler); }

    // While comparing, the view shows the picture source gives, when it has the bitmap's size.
    void setComparisonSource(std::function<const Bitmap*()> source);
    void setComparing(bool comparing);
    bool comparing() const { return comparing_; }
    // The picture painted now: the bitmap or the one compared with it.
    const Bitmap* shownBitmap() const;

  signals:
    // The zoom, the fit or, while fitted, the widget's size changed.
    void scaleChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QRect centred(QSize fitted) const;
    void paintScaled(QRect exposed, const Bitmap& picture);

    const Bitmap* bitmap_ = nullptr;
    PictureFit fit_;
    double zoom_ = 1.0;
    bool comparing_ = false;
    std::function<const Bitmap*()> comparisonSource_;
    ViewScaler scaler_;
    ViewScaler comparisonScaler_;
};

// Tells the view, however the block is left, that its picture changed within it.
class PictureChange {
  public:
    explicit PictureChange(PictureView* view) : view_(view) {}
    ~PictureChange() { view_->pictureChanged(); }
    PictureChange(const PictureChange&) = delete;
    PictureChange& operator=(const PictureChange&) = delete;

  private:
    PictureView* view_;
};

}  // namespace kamiro
