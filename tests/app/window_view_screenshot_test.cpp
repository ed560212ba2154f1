// The README's pictures of the view: a 24-megapixel photograph, fitted into the window, before
// and after a run with the default settings. Written into the source tree only when
// KAMIRO_UPDATE_DOCS=1, so ordinary test runs leave the tree alone.

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QtTest/QTest>
#include <cstring>

#include "picture_view.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

class ViewScreenshotTest : public WindowTest {};

// The sample photograph enlarged smoothly to 6000 × 4000, as a phone would take it.
Bitmap photo24(const QString& sample) {
    const QImage enlarged = QImage(sample)
                                .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_BGR888);
    Bitmap picture(enlarged.width(), enlarged.height());
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(picture.row(y), enlarged.constScanLine(y), picture.rowBytes());
    }
    return picture;
}

TEST_F(ViewScreenshotTest, FittedPhotoBeforeAndAfterARun) {
    const QString sourceDir = qEnvironmentVariable("KAMIRO_SOURCE_DIR");
    if (sourceDir.isEmpty()) {
        GTEST_SKIP() << "KAMIRO_SOURCE_DIR names no source folder";
    }
    TempFolder folder;
    const std::string path = folder.file("coffee-24mp.bmp");
    writeBmpFile(photo24(sourceDir + QStringLiteral("/samples/coffee.png")), path);
    window->openPath(path);
    settle();
    ASSERT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    QApplication::processEvents();
    auto* field = find<QLabel>("ZoomField");
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("Fit ("))) << field->text().toStdString();
    const QImage before = window->grab().toImage();
    click("Button2");
    QApplication::processEvents();
    EXPECT_EQ(find<PictureView>("Image1")->fit(), PictureFit::ShrinkToFit);
    const QImage after = window->grab().toImage();
    EXPECT_NE(before, after);

    const bool updateDocs = qEnvironmentVariable("KAMIRO_UPDATE_DOCS") == QStringLiteral("1");
    const QString target = updateDocs ? sourceDir + QStringLiteral("/docs/") : QString();
    EXPECT_TRUE(before.save(target + QStringLiteral("view-fit-before.png")));
    EXPECT_TRUE(after.save(target + QStringLiteral("view-fit-after.png")));
}

}  // namespace
}  // namespace kamiro::test
