// The view's scaler on its own: parts drawn apart fit together at every kind of scale (the view
// repaints strips as it scrolls), flat colours stay exact, and new pixels are noticed.

#include <gtest/gtest.h>

#include "test_pictures.h"
#include "view_scaler.h"

namespace kamiro::test {
namespace {

TEST(ViewScaler, PartsDrawnApartEqualTheWhole) {
    const Bitmap picture =
        makePicture(301, 203, 4);  // odd sides: halved copies pair with themselves
    const QSize scales[] = {{301, 203}, {903, 609}, {151, 102}, {37, 25}, {200, 135}, {9, 6}};
    for (const QSize scaled : scales) {
        SCOPED_TRACE(scaled.width());
        ViewScaler whole;
        const QImage all = whole.render(picture, scaled, QRect(QPoint(0, 0), scaled));
        ViewScaler parts;
        const QRect part(scaled.width() / 3, scaled.height() / 4, scaled.width() / 2,
                         scaled.height() / 2);
        EXPECT_EQ(parts.render(picture, scaled, part), all.copy(part));
    }
}

TEST(ViewScaler, FlatColourStaysExactAtEveryScale) {
    Bitmap flat(257, 129);
    for (int y = 0; y < flat.height(); ++y) {
        for (int x = 0; x < flat.width(); ++x) {
            storePixel(flat.row(y) + 3 * x, rgb(200, 30, 90));
        }
    }
    ViewScaler scaler;
    for (const QSize scaled : {QSize(8, 4), QSize(100, 50), QSize(514, 258)}) {
        QImage expected(scaled, QImage::Format_RGB32);
        expected.fill(qRgb(200, 30, 90));
        EXPECT_EQ(scaler.render(flat, scaled, QRect(QPoint(0, 0), scaled)), expected);
    }
}

TEST(ViewScaler, ForgottenCopiesAreMadeFromTheNewPixels) {
    Bitmap picture = makePicture(64, 64);
    ViewScaler scaler;
    const QRect all(0, 0, 16, 16);
    const QImage before = scaler.render(picture, {16, 16}, all);
    picture = makePicture(64, 64, 2);  // may well reuse the same memory
    scaler.forget();
    ViewScaler fresh;
    EXPECT_EQ(scaler.render(picture, {16, 16}, all), fresh.render(picture, {16, 16}, all));
    EXPECT_NE(scaler.render(picture, {16, 16}, all), before);
}

}  // namespace
}  // namespace kamiro::test
