#pragma once
// A label that opens an address: navy and underlined, blue under the mouse, red while pressed;
// releasing the button over it opens the target.

#include <QLabel>
#include <QUrl>
#include <functional>

namespace kamiro {

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    using Opener = std::function<void(const QUrl&)>;

    LinkLabel(const QString& caption, const QUrl& target, QWidget* parent = nullptr);

    const QUrl& target() const { return target_; }
    QColor captionColor() const;
    // Replaces the desktop's opener (tests record the address instead).
    void setOpener(Opener opener) { opener_ = std::move(opener); }

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void setCaptionColor(const QColor& color);

    QUrl target_;
    Opener opener_;
};

}  // namespace kamiro
