// The picture of the window that the README shows: the sample picture after a run with the
// window's default settings. Written into the source tree only when KAMIRO_UPDATE_DOCS=1, so
// ordinary test runs leave the tree alone.

#include <QDir>
#include <QFileInfo>

#include "window_fixture.h"

namespace kamiro::test {
namespace {

class ScreenshotTest : public WindowTest {};

TEST_F(ScreenshotTest, WindowAfterARunOnTheSamplePicture) {
    const QString sourceDir = qEnvironmentVariable("KAMIRO_SOURCE_DIR");
    if (sourceDir.isEmpty()) {
        GTEST_SKIP() << "KAMIRO_SOURCE_DIR names no source folder";
    }
    window->openPath((sourceDir + QStringLiteral("/samples/sample.jpg")).toStdString());
    settle();
    ASSERT_TRUE(script.errors.empty()) << script.errors.front().toStdString();
    click("Button2");
    QApplication::processEvents();
    ASSERT_TRUE(window->statusText().endsWith(QStringLiteral(" Pixels removed.")))
        << window->statusText().toStdString();

    const QImage shot = window->grab().toImage();
    const qreal ratio = window->devicePixelRatio();
    ASSERT_EQ(shot.size(), QSize(795, 646) * ratio);
    // The result, not the picture as loaded, is what shows: its frame in the outline colour.
    const QPoint viewCorner = find("Image1")->mapTo(window.get(), QPoint(0, 0)) * ratio;
    EXPECT_EQ(shot.pixelColor(viewCorner), QColor(Qt::black));

    const bool updateDocs = qEnvironmentVariable("KAMIRO_UPDATE_DOCS") == QStringLiteral("1");
    const QString target =
        updateDocs ? sourceDir + QStringLiteral("/docs/window.png") : QStringLiteral("window.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    EXPECT_TRUE(shot.save(target)) << target.toStdString();
}

}  // namespace
}  // namespace kamiro::test
