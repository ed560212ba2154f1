// The handlers that only change the window: colour panels, About, Quit, and the rules between
// the options.

#include <QGroupBox>
#include <QMouseEvent>
#include <QToolButton>
#include <QtTest/QTest>

#include "color_panel.h"
#include "link_label.h"
#include "up_down.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

TEST_F(WindowTest, AboutDoesNothingBeforeAPictureIsOpened) {
    click("Button4");
    click("Button4");
    // The same panel and title the window starts with, since there is no thumbnail yet for About
    // to switch from.
    EXPECT_TRUE(shown("GroupBox7"));
    EXPECT_EQ(find<QGroupBox>("GroupBox2")->title(), QStringLiteral(" About  "));
}

TEST_F(WindowTest, ColourDialogIsPresetToTheLastConfirmedColourOfEitherPanel) {
    const RgbValue red = rgb(200, 0, 0);
    const RgbValue green = rgb(0, 150, 0);
    // One answer for each dialog, in the order they open; nullopt stands for a cancelled one.
    script.colorAnswers = {red, green, std::nullopt, std::nullopt};
    auto* outline = find<ColorPanel>("Panel2");
    auto* background = find<ColorPanel>("Panel3");

    QTest::mouseClick(background, Qt::LeftButton);  // confirms red
    EXPECT_EQ(window->backgroundColor(), red);
    EXPECT_EQ(background->color(), red);
    EXPECT_EQ(window->outlineColor(), kBlack);

    QTest::mouseClick(outline, Qt::LeftButton);  // confirms green
    EXPECT_EQ(window->outlineColor(), green);
    EXPECT_EQ(outline->color(), green);

    QTest::mouseClick(background, Qt::LeftButton);  // cancelled
    QTest::mouseClick(outline, Qt::LeftButton);     // cancelled
    EXPECT_EQ(window->backgroundColor(), red);
    EXPECT_EQ(window->outlineColor(), green);
    EXPECT_EQ(background->color(), red);
    EXPECT_EQ(outline->color(), green);

    // One preset for each dialog. The first is black, as nothing was confirmed yet, and the second
    // is the red just chosen for the other panel. The third opens from the background panel, which
    // is red itself, yet shows green, the last colour confirmed. Cancelling changes nothing, so
    // the fourth is green too.
    const std::vector<RgbValue> presets{kBlack, red, green, green};
    EXPECT_EQ(script.colorPresets, presets);
}

TEST_F(WindowTest, GreyscaleIsEnabledByColourCountAndKeepsItsMark) {
    click("CheckBox4");
    ASSERT_TRUE(checked("CheckBox4"));
    // By their captions RadioButton8 and RadioButton7 stand for 2 and 4 colours, the two counts
    // that disable Greyscale; from 8 colours up it is enabled. The order goes back and forth so
    // that the box is seen changing both ways.
    const struct {
        const char* radio;
        bool greyscaleEnabled;
    } steps[] = {{"RadioButton8", false}, {"RadioButton3", true},  {"RadioButton7", false},
                 {"RadioButton1", true},  {"RadioButton8", false}, {"RadioButton6", true},
                 {"RadioButton2", true},  {"RadioButton4", true},  {"RadioButton5", true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.radio);
        click(step.radio);
        EXPECT_TRUE(checked(step.radio));
        EXPECT_EQ(enabled("CheckBox4"), step.greyscaleEnabled);
        // Disabling must not clear the mark, or the choice would be lost on the way back to a
        // higher count.
        EXPECT_TRUE(checked("CheckBox4"));
    }
}

TEST_F(WindowTest, SolidBackgroundWinsOverGreyscale) {
    click("CheckBox4");  // Greyscale on
    click("CheckBox1");  // Solid Background on: Greyscale goes off
    EXPECT_TRUE(checked("CheckBox1"));
    EXPECT_FALSE(checked("CheckBox4"));
    // The click arrives, but the mark must not stay: the two options exclude each other and Solid
    // Background has priority.
    click("CheckBox4");  // cannot come back while Solid Background is on
    EXPECT_FALSE(checked("CheckBox4"));
    click("CheckBox1");  // Solid Background off
    click("CheckBox4");
    EXPECT_TRUE(checked("CheckBox4"));
    EXPECT_FALSE(checked("CheckBox1"));
}

TEST_F(WindowTest, TileSizeControlsFollowMosaicAndStayInRange) {
    auto* spinner = find<UpDown>("UpDown1");
    auto* label = find<QLabel>("Label9");
    click("CheckBox6");
    EXPECT_TRUE(spinner->isEnabled());
    EXPECT_TRUE(label->isEnabled());

    // The size starts at 5, so 94 steps of one reach 99 and the remaining clicks push against the
    // upper limit. On the way down 97 steps reach 2, and the rest push against the lower one.
    for (int i = 0; i < 120; ++i) {
        spinner->upButton()->click();
    }
    EXPECT_EQ(spinner->position(), 99);
    EXPECT_EQ(label->text(), QStringLiteral("99 px"));
    for (int i = 0; i < 120; ++i) {
        spinner->downButton()->click();
    }
    EXPECT_EQ(spinner->position(), 2);
    EXPECT_EQ(label->text(), QStringLiteral("2 px"));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());

    click("CheckBox6");
    EXPECT_FALSE(spinner->isEnabled());
    EXPECT_FALSE(label->isEnabled());
    // Switching Mosaic off disables the controls but keeps the size chosen.
    EXPECT_EQ(spinner->position(), 2);
}

// No poster was made, so Quit closes at once without asking a question.
TEST_F(WindowTest, QuitClosesTheWindow) {
    ASSERT_TRUE(window->isVisible());
    click("Button5");
    EXPECT_FALSE(window->isVisible());
}

TEST(LinkLabel, ColoursFollowTheMouseAndReleaseOverItOpensTheTarget) {
    LinkLabel link(QStringLiteral("home"), QUrl(QStringLiteral("https://kamiro.example.org")));
    std::vector<QUrl> opened;
    // Takes the place of opening the target, so the test only records the address and starts no
    // browser.
    link.setOpener([&](const QUrl& url) { opened.push_back(url); });
    // The size decides which points count as over the link: x = 5 lies inside the 60 pixels, x =
    // 100 beyond them.
    link.resize(60, 16);
    link.show();
    EXPECT_EQ(link.captionColor(), QColor(0, 0, 128));

    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(link.captionColor(), QColor(255, 0, 0));
    EXPECT_TRUE(opened.empty());  // opening waits for the release
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://kamiro.example.org")));

    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(100, 5));  // released outside
    EXPECT_EQ(opened.size(), 1u);

    // Enter and leave are sent by hand, so the result does not depend on where the real mouse
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&link, &enter);
    EXPECT_EQ(link.captionColor(), QColor(0, 0, 255));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_EQ(link.captionColor(), QColor(0, 0, 128));
}

}  // namespace
}  // namespace kamiro::test
