// The view's zoom and comparison, seen in grabs of the window: fit, own size and 800 % with
// crisp pixels, zoom about the pointer, the zoom kept across a run and Open, the picture as
// opened shown while the right button or '\' is held, Save's bytes untouched by it all, and the
// Ctrl shortcuts.

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include "picture_view.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

QRgb bitmapRgb(const Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.pixels() + static_cast<std::size_t>(y) * b.stride() + 3 * x;
    return qRgb(p[2], p[1], p[0]);
}

class ViewTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        QApplication::setActiveWindow(window.get());
        view = find<PictureView>("Image1");
        area = find<QScrollArea>("ScrollBox1");
        field = find<QLabel>("ZoomField");
    }
    std::string open(const std::string& name, int width, int height, int seed = 0) {
        const std::string path = folder.file(name);
        writePngFile(makePicture(width, height, seed), path);
        script.openAnswers.push_back(path);
        click("Button1");
        QApplication::processEvents();
        return path;
    }
    void keys(Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(window.get(), key, Qt::ControlModifier);
        }
        QApplication::processEvents();
    }
    // One Ctrl + wheel notch at point of the view (up zooms in).
    void wheel(QPoint point, bool up) {
        const QPointF global = view->mapToGlobal(QPointF(point));
        QWheelEvent event(QPointF(point), global, QPoint(), QPoint(0, up ? 120 : -120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
        QApplication::processEvents();
    }
    QImage grab() const { return window->grab().toImage(); }
    // The grab's pixel at point of the view.
    static QRgb at(const QImage& shot, const QWidget* widget, QPoint point) {
        return shot.pixel(widget->mapTo(widget->window(), point));
    }
    // Every view pixel of rect shows the picture pixel under it at the given scale and offset.
    void expectSquares(const Bitmap& picture, int scale, QRect rect) const {
        const QImage shot = grab();
        int wrong = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                wrong += at(shot, view, {x, y}) != bitmapRgb(picture, x / scale, y / scale);
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << rect.width() * rect.height() << " pixels";
    }

    TempFolder folder;
    PictureView* view = nullptr;
    QScrollArea* area = nullptr;
    QLabel* field = nullptr;
};

TEST_F(ViewTest, OwnSizeFitAnd800PercentOfASmallPicture) {
    open("small.png", 40, 30);
    const Bitmap picture = makePicture(40, 30);
    EXPECT_FALSE(field->isVisible());  // nothing changes until the user zooms
    expectSquares(picture, 1, {0, 0, 40, 30});

    // Fit never enlarges: the picture stays at 100 %, centred.
    keys(Qt::Key_0);
    EXPECT_EQ(view->fit(), PictureFit::ShrinkToFit);
    EXPECT_EQ(view->size(), area->viewport()->size());
    const QRect fitted = view->pictureRect();
    EXPECT_EQ(fitted.size(), QSize(40, 30));
    EXPECT_EQ(fitted.center(), view->rect().center());
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("Fit (100 %)"));
    const QImage shot = grab();
    EXPECT_EQ(at(shot, view, fitted.topLeft()), bitmapRgb(picture, 0, 0));
    EXPECT_EQ(at(shot, view, fitted.bottomRight()), bitmapRgb(picture, 39, 29));

    keys(Qt::Key_1);
    EXPECT_EQ(view->fit(), PictureFit::OwnSize);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 40, 30));
    EXPECT_EQ(field->text(), QStringLiteral("100 %"));
    expectSquares(picture, 1, {0, 0, 40, 30});

    keys(Qt::Key_Plus, 5);  // 200, 300, 400, 600, 800 %
    EXPECT_EQ(field->text(), QStringLiteral("800 %"));
    EXPECT_EQ(view->size(), QSize(320, 240));
    expectSquares(picture, 8, {0, 0, 320, 240});
    grab().save(QStringLiteral("view-800.png"));

    keys(Qt::Key_Minus, 3);
    EXPECT_EQ(field->text(), QStringLiteral("300 %"));
    expectSquares(picture, 3, {0, 0, 120, 90});
}

TEST_F(ViewTest, LargePictureFitsSmoothlyAndZoomsStepByStep) {
    open("large.png", 1200, 900);
    keys(Qt::Key_0);
    const QRect fitted = view->pictureRect();
    const QSize room = view->size();
    EXPECT_TRUE(fitted.width() == room.width() || fitted.height() == room.height());
    const double scale = view->scale();
    EXPECT_LT(scale, 1.0);
    EXPECT_EQ(field->text(), QStringLiteral("Fit (%1 %)").arg(std::lround(scale * 100)));
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);

    // Smooth: close to Qt's own smooth scaling of the whole picture.
    const Bitmap picture = makePicture(1200, 900);
    const QImage whole(picture.pixels(), 1200, 900, static_cast<qsizetype>(picture.stride()),
                       QImage::Format_BGR888);
    const QImage expected =
        whole.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage shot = grab();
    double difference = 0;
    for (int y = 0; y < fitted.height(); ++y) {
        for (int x = 0; x < fitted.width(); ++x) {
            const QRgb a = at(shot, view, fitted.topLeft() + QPoint(x, y));
            const QRgb b = expected.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
        }
    }
    EXPECT_LT(difference / (3.0 * fitted.width() * fitted.height()), 6.0);

    // The steps from a fitted scale are the levels next to it; the smallest is 1/32.
    keys(Qt::Key_Minus);
    EXPECT_LT(view->scale(), scale);
    keys(Qt::Key_Minus, 12);
    EXPECT_EQ(field->text(), QStringLiteral("3 %"));
    EXPECT_EQ(view->size(), QSize(38, 28));
    keys(Qt::Key_Plus, 25);
    EXPECT_EQ(field->text(), QStringLiteral("3200 %"));
    // Far beyond 32767 pixels the squares still land where they belong.
    EXPECT_EQ(view->size(), QSize(38400, 28800));
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QRect end(QPoint(38400 - 64, 28800 - 64), QSize(64, 64));
    expectSquares(picture, 32, end);
}

TEST_F(ViewTest, WheelZoomsAboutThePointerAndDoubleClickTogglesFit) {
    // At 200 % taller than the picture area, so that the wheel has something to scroll.
    open("scene.png", 400, 400);
    const Bitmap picture = makePicture(400, 400);
    wheel({100, 80}, true);
    EXPECT_EQ(field->text(), QStringLiteral("200 %"));
    EXPECT_EQ(view->pos(), QPoint(-100, -80));  // the point under the pointer stays there
    EXPECT_EQ(at(grab(), area->viewport(), {100, 80}), bitmapRgb(picture, 100, 80));
    wheel({100, 80}, false);
    EXPECT_EQ(field->text(), QStringLiteral("100 %"));
    EXPECT_EQ(view->pos(), QPoint(0, 0));

    // Without Ctrl the wheel scrolls as before.
    wheel({100, 80}, true);
    QWheelEvent plain(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &plain);  // where the view passes it on
    EXPECT_EQ(field->text(), QStringLiteral("200 %"));
    EXPECT_GT(area->verticalScrollBar()->value(), 80);

    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, {10, 10});
    EXPECT_EQ(view->fit(), PictureFit::ShrinkToFit);
    EXPECT_EQ(field->text(), QStringLiteral("Fit (100 %)"));
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, view->pictureRect().center());
    EXPECT_EQ(view->fit(), PictureFit::OwnSize);
    EXPECT_EQ(view->size(), QSize(400, 400));
}

TEST_F(ViewTest, ZoomAndScrollStayAcrossARunAndFitAcrossOpen) {
    open("scene.png", 400, 300);
    wheel({200, 150}, true);
    wheel({200, 150}, true);  // 300 %, scrolled
    const QPoint scrolled = view->pos();
    click("Button2");
    QApplication::processEvents();
    ASSERT_TRUE(enabled("Button3"));
    EXPECT_EQ(field->text(), QStringLiteral("300 %"));
    EXPECT_EQ(view->pos(), scrolled);
    EXPECT_EQ(view->size(), QSize(1200, 900));
    expectSquares(window->viewBitmap(), 3, QRect(-scrolled, QSize(90, 60)));

    // Another picture opens at its own size, as without zoom.
    open("other.png", 50, 40, 2);
    EXPECT_EQ(view->fit(), PictureFit::OwnSize);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 50, 40));
    EXPECT_EQ(field->text(), QStringLiteral("100 %"));

    // Fit, once chosen, stays across runs and Open.
    open("wide.png", 1000, 500);
    keys(Qt::Key_0);
    click("Button2");
    EXPECT_EQ(view->fit(), PictureFit::ShrinkToFit);
    const QImage fittedResult = grab();
    open("tall.png", 300, 900, 1);
    EXPECT_EQ(view->fit(), PictureFit::ShrinkToFit);
    EXPECT_EQ(view->pictureRect().height(), view->height());
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("Fit (")));
    EXPECT_NE(grab(), fittedResult);
}

TEST_F(ViewTest, HeldRightButtonOrBackslashShowsThePictureAsOpened) {
    const std::string path = open("poster.png", 64, 48);
    click("Button2");
    keys(Qt::Key_Plus, 3);  // 400 %
    const Bitmap result = window->viewBitmap().clone();
    const Bitmap& loaded = window->runObjects()->loadedBitmap;
    ASSERT_FALSE(sameBitmaps(result, loaded));
    const QRect corner(0, 0, 256, 192);
    expectSquares(result, 4, corner);

    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, {30, 30});
    expectSquares(loaded, 4, corner);
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, {30, 30});
    expectSquares(result, 4, corner);

    QTest::keyPress(window.get(), Qt::Key_Backslash);
    expectSquares(loaded, 4, corner);
    QTest::keyRelease(window.get(), Qt::Key_Backslash);
    expectSquares(result, 4, corner);

    // Also when zoomed out, from its own scaled copy.
    keys(Qt::Key_0);
    QTest::keyPress(window.get(), Qt::Key_Backslash);
    EXPECT_EQ(at(grab(), view, view->pictureRect().topLeft()), bitmapRgb(loaded, 0, 0));
    QTest::keyRelease(window.get(), Qt::Key_Backslash);
    EXPECT_EQ(at(grab(), view, view->pictureRect().topLeft()), bitmapRgb(result, 0, 0));

    // Nothing was recomputed or changed.
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), result));
    EXPECT_TRUE(sameBitmaps(loaded, makePicture(64, 48)));
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral(" poster.png: Processing time: ")));

    // Save writes the result, byte for byte, after zooming and comparing.
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, {5, 5});
    script.saveAnswers.push_back(SaveChoice{folder.file("saved"), 2});
    keys(Qt::Key_S);
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, {5, 5});
    EXPECT_EQ(fileBytes(folder.file("saved.png")), encodePng(referenceRun(path, RunSettings())));
}

TEST_F(ViewTest, CtrlShortcutsFollowTheButtons) {
    keys(Qt::Key_S);  // Save disabled: no dialog
    EXPECT_TRUE(script.saveFilters.empty());
    keys(Qt::Key_Plus);  // no picture: no zoom
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(view->fit(), PictureFit::Stretch);

    script.openAnswers.push_back(std::nullopt);
    keys(Qt::Key_O);
    EXPECT_EQ(script.openFilters.size(), 1u);

    open("a.png", 20, 20);
    click("Button2");
    keys(Qt::Key_S);
    EXPECT_EQ(script.saveFilters.size(), 1u);

    script.confirmAnswers.push_back(true);  // the poster was never saved: Yes, discard it
    keys(Qt::Key_Q);
    EXPECT_EQ(script.questions.size(), 1u);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace kamiro::test
