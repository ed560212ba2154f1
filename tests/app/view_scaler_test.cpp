// The view's scaler on its own: parts drawn apart fit together at every kind of scale (the view
// repaints strips as it scrolls), flat colours stay exact, new pixels are noticed, and copies
// made as a decoder's rows come in equal those made at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

// The rows come as a decoder makes them, in pieces of any length, into copies that then serve a
// copy of the picture; no row is read before it is made. One not complete serves nothing.
TEST(ViewScaler, CopiesMadeAsRowsComeEqualThoseMadeAtOnce) {
    const Bitmap view = makePicture(301, 203, 4);
    const QSize size(view.width(), view.height());
    for (const QSize scaled : {QSize(151, 102), QSize(37, 25), QSize(9, 6)}) {
        for (const int piece : {1, 2, 7, 203}) {
            SCOPED_TRACE(std::to_string(scaled.width()) + " in pieces of " + std::to_string(piece));
            Bitmap decoded(size.width(), size.height());  // the fresh fill until a row is made
            ViewScaler rows;
            for (int made = 0; made < size.height();) {
                const int end = std::min(made + piece, size.height());
                for (; made < end; ++made) {
                    std::copy_n(view.row(made), view.rowBytes(), decoded.row(made));
                }
                rows.prepareRows(decoded.row(0), decoded.stride(), size, scaled, end);
            }
            ASSERT_TRUE(rows.adopt(view));
            const QRect all(QPoint(0, 0), scaled);
            ViewScaler atOnce;
            EXPECT_EQ(rows.render(view, scaled, all), atOnce.render(view, scaled, all));
        }
        ViewScaler partial;
        partial.prepareRows(view.row(0), view.stride(), size, scaled, 202);
        EXPECT_FALSE(partial.adopt(view));
    }
}

}  // namespace
}  // namespace kamiro::test
