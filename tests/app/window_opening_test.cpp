// Open at the pace of the decoding: the picture read on the run's thread while the window
// answers, its view and thumbnail handed on early, and the thumbnail made from block means.

#include <QCheckBox>
#include <QImage>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "opened_picture.h"
#include "picture_view.h"
#include "platform/row_bands.h"
#include "test_pictures.h"
#include "thumbnail.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

// Gradients, noise and hard edges, as in a photo: what a thumbnail's smoothing is seen on.
Bitmap photoLike(int width, int height) {
    Bitmap picture(width, height);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 27) - 16;
            const bool disc =
                (x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) <
                (height / 4) * (height / 4);
            const int red = (disc ? 40 : 60 + 160 * x / width) + noise;
            const int green = 50 + 150 * y / height + noise;
            const int blue = (x / 40 + y / 40) % 2 == 0 ? 200 : 90;
            storePixel(row + 3 * x, rgb(static_cast<std::uint8_t>(std::clamp(red, 0, 255)),
                                        static_cast<std::uint8_t>(std::clamp(green, 0, 255)),
                                        static_cast<std::uint8_t>(blue)));
        }
    }
    return picture;
}

// What the thumbnail was before it was made from block means: the whole picture scaled smoothly.
QImage wholeScaled(const Bitmap& picture, QSize size) {
    const QImage full(picture.pixels(), picture.width(), picture.height(),
                      static_cast<qsizetype>(picture.stride()), QImage::Format_BGR888);
    return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_BGR888);
}

// Block means before the smoothing look as smoothing the whole picture: sizes that divide into
// whole blocks and sizes that leave part blocks at the right and bottom, wide and tall.
TEST(Thumbnail, LooksAsTheWholePictureScaledSmoothly) {
    for (const QSize size : {QSize(3000, 2000), QSize(2999, 1999), QSize(700, 2600)}) {
        const Bitmap picture = photoLike(size.width(), size.height());
        const Bitmap thumb = scaledThumbnail(picture, QSize(201, 156), 1.0);
        const QSize fitted = size.scaled(QSize(201, 156), Qt::KeepAspectRatio);
        ASSERT_EQ(QSize(thumb.width(), thumb.height()), fitted) << size.width();
        const QImage reference = wholeScaled(picture, fitted);
        double sum = 0;
        int largest = 0;
        for (int y = 0; y < fitted.height(); ++y) {
            const std::uint8_t* a = thumb.row(y);
            const uchar* b = reference.constScanLine(y);
            for (int i = 0; i < 3 * fitted.width(); ++i) {
                const int difference = std::abs(a[i] - b[i]);
                sum += difference;
                largest = std::max(largest, difference);
            }
        }
        const double mean = sum / (3.0 * fitted.width() * fitted.height());
        EXPECT_LT(mean, 1.5) << size.width() << " x " << size.height();
        EXPECT_LE(largest, 20) << size.width() << " x " << size.height();
    }
}

// A decoder as the readers are: it tells its rows, then ends the picture, handed on or not.
struct FakeDecoding {
    const char* what;
    bool tellRows;
    bool complete;
    bool changedAfter;  // the picture handed on is not the one whose rows were told
    bool shownEarly;
};

// What the early view was told, and how often.
struct EarlyCapture {
    int calls = 0;
    Bitmap view;
    Bitmap thumbnail;
    EarlyView callback() {
        return [this](OpenedPicture shown) {
            ++calls;
            view = std::move(shown.view);
            thumbnail = std::move(shown.thumbnail);
        };
    }
};

TEST(ReadOpenedPicture, ViewGoesEarlyOnlyWhenItIsThePictureHandedOn) {
    const FakeDecoding cases[] = {
        {"rows handed on", true, true, false, true},
        {"picture changed after its decoding", true, true, true, false},
        {"decoder that did not finish", true, false, false, false},
        {"decoder that tells no rows", false, true, false, false},
    };
    // Large enough for the thumbnail to be made from block means, with part blocks at the right
    // and bottom; the rows are told in pieces that end inside blocks.
    const Bitmap expected = makePicture(1701, 1151, 3);
    for (const FakeDecoding& c : cases) {
        EarlyCapture shown;
        const EarlyView early = shown.callback();
        const auto load = [&](RowWatcher* watcher) {
            Bitmap picture = c.changedAfter ? makePicture(1701, 1151, 9) : expected.clone();
            if (c.tellRows) {
                watcher->rowsReady(picture, 1);
                watcher->rowsReady(picture, 333);
                watcher->rowsReady(picture, c.complete ? 1151 : 900);
            }
            Bitmap handed = c.changedAfter ? expected.clone() : std::move(picture);
            // As the readers do: the watcher hears of the end once the bitmap was handed on.
            watcher->pictureEnds(picture, c.complete);
            return handed;
        };
        const OpenedPicture opened =
            readOpenedPicture(load, quantizedPaletteSize(32), QSize(201, 156), 1.0, early);
        ASSERT_NE(opened.objects, nullptr) << c.what;
        EXPECT_TRUE(sameBitmaps(opened.objects->loadedBitmap, expected)) << c.what;
        const Bitmap expectedThumbnail = scaledThumbnail(expected, QSize(201, 156), 1.0);
        if (c.shownEarly) {
            EXPECT_EQ(shown.calls, 1) << c.what;
            EXPECT_TRUE(sameBitmaps(shown.view, expected)) << c.what;
            EXPECT_TRUE(sameBitmaps(shown.thumbnail, expectedThumbnail)) << c.what;
            EXPECT_TRUE(opened.view.empty()) << c.what;
            // The quantizer beside the decoder still saw every row.
            EXPECT_EQ(opened.objects->learnedAhead.has_value(), rowBandWorkers() >= 2) << c.what;
        } else {
            EXPECT_TRUE(sameBitmaps(opened.view, expected)) << c.what;
            EXPECT_TRUE(sameBitmaps(opened.thumbnail, expectedThumbnail)) << c.what;
            EXPECT_FALSE(opened.objects->learnedAhead.has_value()) << c.what;
        }
    }
}

// A picture decoded in the worker arrives whole; it still goes early, as the worker converted
// it, with the quantizer's head start.
TEST(ReadOpenedPicture, PictureFromTheWorkerGoesEarlyAsConverted) {
    const std::filesystem::path path =
        std::filesystem::path(KAMIRO_IO_FIXTURE_DIR) / "profiles" / "heic-adobe-v4.heic";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "no colour profile fixtures (heif-enc or ImageMagick missing)";
    }
    EarlyCapture shown;
    const EarlyView early = shown.callback();
    const auto load = [&](RowWatcher* watcher) { return loadPicture(path.string(), watcher); };
    const OpenedPicture opened =
        readOpenedPicture(load, quantizedPaletteSize(32), QSize(201, 156), 1.0, early);
    const Bitmap converted = loadPicture(path.string());
    EXPECT_EQ(shown.calls, 1);
    EXPECT_TRUE(opened.view.empty());
    EXPECT_TRUE(sameBitmaps(shown.view, converted));
    EXPECT_TRUE(sameBitmaps(shown.thumbnail, scaledThumbnail(converted, QSize(201, 156), 1.0)));
    ASSERT_NE(opened.objects, nullptr);
    EXPECT_TRUE(sameBitmaps(opened.objects->loadedBitmap, converted));
    EXPECT_EQ(opened.objects->learnedAhead.has_value(), rowBandWorkers() >= 2);
}

class OpeningTest : public WindowTest {
  protected:
    TempFolder folder;
};

// The picture is read on the run's thread: a key is answered before it is shown, with Open held
// meanwhile, and the picture then comes whole, ready to posterize.
TEST_F(OpeningTest, KeyIsAnsweredWhileAPictureOpens) {
    const std::string path = folder.file("large.jpg");
    const Bitmap large = photoLike(2400, 1600);
    ASSERT_TRUE(QImage(large.pixels(), large.width(), large.height(),
                       static_cast<qsizetype>(large.stride()), QImage::Format_BGR888)
                    .save(QString::fromStdString(path), "JPG", 90));
    auto* box = find<QCheckBox>("CheckBox2");
    const bool before = box->isChecked();
    bool openingWhenAnswered = false;
    QString statusWhenAnswered;
    QObject::connect(box, &QCheckBox::toggled, [&] {
        openingWhenAnswered = window->runAtWork() && !enabled("Button1");
        statusWhenAnswered = window->statusText();
    });
    window->openPath(path);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_NE(box->isChecked(), before);
    EXPECT_TRUE(openingWhenAnswered);
    EXPECT_NE(statusWhenAnswered, QStringLiteral(" large.jpg loaded."));

    settle();
    EXPECT_EQ(window->statusText(), QStringLiteral(" large.jpg loaded."));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), loadPicture(path)));
    ASSERT_NE(window->runObjects(), nullptr);
    EXPECT_TRUE(sameBitmaps(window->runObjects()->loadedBitmap, window->viewBitmap()));
    EXPECT_TRUE(enabled("Button1"));
    EXPECT_TRUE(enabled("Button2"));
}

// A picture carrying a colour profile is shown converted, the "Original Image" thumbnail too:
// a JPEG (its view handed on as it is decoded), a HEIC (handed on whole from the worker) and a
// PNG (after the read).
TEST_F(OpeningTest, TaggedPictureShowsItsConvertedThumbnail) {
    const std::filesystem::path fixtures =
        std::filesystem::path(KAMIRO_IO_FIXTURE_DIR) / "profiles";
    for (const char* name : {"jpeg-adobe-v4.jpg", "heic-adobe-v4.heic", "png-adobe-v4.png"}) {
        const std::filesystem::path tagged = fixtures / name;
        std::filesystem::path plain = tagged;
        plain.replace_extension(std::string(".plain") + tagged.extension().string());
        if (!std::filesystem::exists(tagged) || !std::filesystem::exists(plain)) {
            GTEST_SKIP() << "no colour profile fixtures (Pillow or ImageMagick missing)";
        }
        window->openPath(tagged.string());
        settle();
        ASSERT_TRUE(script.errors.empty()) << name;
        const Bitmap converted = loadPicture(tagged.string());
        EXPECT_TRUE(sameBitmaps(window->viewBitmap(), converted)) << name;
        const auto* thumbnailView = find<PictureView>("Image2");
        const QSize box = thumbnailView->size();
        const double ratio = thumbnailView->devicePixelRatioF();
        EXPECT_TRUE(sameBitmaps(window->thumbnail(), scaledThumbnail(converted, box, ratio)))
            << name;
        EXPECT_FALSE(sameBitmaps(window->thumbnail(),
                                 scaledThumbnail(loadPicture(plain.string()), box, ratio)))
            << name;
    }
}

}  // namespace
}  // namespace kamiro::test
