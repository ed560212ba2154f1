/*
 * Paints both pictures with QPainter instead of loading image files. The placeholder is drawn on a
 * 32-bit QImage, which toBitmap then turns into the program's own Bitmap; the icon stays in Qt
 * pixmaps, one for each size. Both need the QApplication to exist first, since fonts and pixmaps
 * depend on it.
 */
#include "artwork.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cstring>

namespace kamiro {

namespace {

QColor grey(int level) {
    return QColor(level, level, level);
}

// Copies a 32-bit image into a 24-bit bitmap of the same size.
Bitmap toBitmap(const QImage& image) {
    // BGR888 matches the blue, green, red order of Bitmap's rows. QImage pads its scan lines to
    // four bytes, so the rows are copied one by one.
    const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
    Bitmap bitmap(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(bitmap.row(y), rgb.constScanLine(y), bitmap.rowBytes());
    }
    return bitmap;
}

}  // namespace

Bitmap placeholderPicture() {
    QImage image(kPlaceholderWidth, kPlaceholderHeight, QImage::Format_RGB32);
    image.fill(grey(224));
    QPainter painter(&image);
    // No antialiasing: the picture keeps exactly its four greys.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(223));
    painter.drawRect(24, 24, kPlaceholderWidth - 48, kPlaceholderHeight - 48);
    painter.setBrush(grey(221));
    // The band is centred vertically, (448 - 148) / 2 = 150, and the text below is centred in the
    // same rectangle.
    painter.drawRect(64, 150, kPlaceholderWidth - 128, 148);
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(72);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(grey(219));
    painter.drawText(QRect(64, 150, kPlaceholderWidth - 128, 148), Qt::AlignCenter,
                     QStringLiteral("Kamiro"));
    // Painting must be finished before the image is read.
    painter.end();
    return toBitmap(image);
}

QIcon applicationIcon() {
    QIcon icon;
    for (int side : {16, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const int half = side / 2;
        // Four flat colours framed by an outline: a posterized picture in miniature.
        painter.fillRect(0, 0, half, half, QColor(230, 80, 60));
        painter.fillRect(half, 0, side - half, half, QColor(250, 200, 60));
        painter.fillRect(0, half, half, side - half, QColor(60, 130, 200));
        painter.fillRect(half, half, side - half, side - half, QColor(80, 170, 90));
        // The outline grows with the icon: 2, 3 and 4 pixels for sides 16, 32 and 48.
        painter.setPen(QPen(Qt::black, side / 16 + 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(0.5, 0.5, side - 1, side - 1));
        painter.drawLine(half, 0, half, side);
        painter.drawLine(0, half, side, half);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace kamiro
