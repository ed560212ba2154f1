#include "thumbnail.h"

#include <QImage>
#include <cstring>

namespace kamiro {

Bitmap scaledThumbnail(const Bitmap& picture, QSize box, qreal pixelRatio) {
    if (picture.empty() || picture.pixelFormat() != PixelFormat::pf24bit || box.isEmpty()) {
        return {};
    }
    // Wraps the rows where they are; only the scaled copy is new.
    const QImage full(picture.pixels(), picture.width(), picture.height(),
                      static_cast<qsizetype>(picture.stride()), QImage::Format_BGR888);
    const QSize fitted =
        QSize(picture.width(), picture.height()).scaled(box * pixelRatio, Qt::KeepAspectRatio);
    const QImage scaled =
        full.scaled(fitted.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_BGR888);
    if (scaled.isNull()) {
        return {};
    }
    Bitmap thumbnail = Bitmap::unfilled(scaled.width(), scaled.height());
    for (int y = 0; y < scaled.height(); ++y) {
        std::memcpy(thumbnail.row(y), scaled.constScanLine(y), thumbnail.rowBytes());
    }
    return thumbnail;
}

}  // namespace kamiro
