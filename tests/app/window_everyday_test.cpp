// What a desktop picture tool is expected to do beyond its buttons: names Save proposes, folders
// remembered across starts, the poster's match with the options, the clipboard, and Quit.

#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "color_panel.h"
#include "io/file_names.h"
#include "test_pictures.h"
#include "up_down.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

class EverydayTest : public WindowTest {
  protected:
    std::string writePicture(const std::string& name, int seed = 0) {
        const std::string path = folder.file(name);
        writePngFile(makePicture(20, 14, seed), path);
        return path;
    }
    void open(const std::string& path) {
        script.openAnswers.push_back(path);
        click("Button1");
    }
    void restart() {
        window = std::make_unique<MainWindow>(std::make_unique<FakeDialogs>(script));
        window->show();
    }
    bool posterizeMarked() const {
        const auto* posterize = find<QPushButton>("Button2");
        return posterize->font().bold() && posterize->isDefault();
    }

    TempFolder folder;
};

// chelsea.heic must not become chelsea..png.
TEST_F(EverydayTest, SaveProposesTheNameWithoutItsExtensionWhateverItsLength) {
    for (const char* name : {"chelsea.heic", "scan.tiff", "photo.jpeg", "plain"}) {
        open(writePicture(name));
        click("Button2");
        click("Button3");  // cancelled
        EXPECT_EQ(script.proposedSaveNames.back(), withoutExtension(folder.file(name))) << name;
    }
    EXPECT_EQ(script.proposedSaveNames.front(), folder.file("chelsea"));
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(EverydayTest, OpenSaveAndAutomateStartInTheFoldersLastUsedAlsoAfterARestart) {
    TempFolder other;
    click("Button1");  // cancelled: no folder known yet
    EXPECT_EQ(script.openFolders.back(), "");
    open(writePicture("a.png"));
    EXPECT_EQ(script.openFolders.back(), "");
    click("Button2");
    script.saveAnswers.push_back(SaveChoice{other.file("poster"), 2});
    click("Button3");
    ASSERT_TRUE(script.errors.empty());

    restart();
    click("Button1");  // cancelled
    EXPECT_EQ(script.openFolders.back(), folder.path());
    open(writePicture("b.png"));
    click("Button2");
    click("Button3");  // cancelled: the proposal is b in the folder Save used last
    EXPECT_EQ(script.proposedSaveNames.back(), other.file("b"));
    // The options start as shipped, whatever was used before.
    EXPECT_TRUE(checked("RadioButton3"));
    EXPECT_FALSE(checked("CheckBox5"));
}

TEST_F(EverydayTest, ChangedOptionsMarkPosterizeAndSaveAsksWhatToSave) {
    const std::string picture = writePicture("cat.png");
    open(picture);
    EXPECT_FALSE(shown("PosterNote"));
    click("Button2");
    const QString status = window->statusText();
    EXPECT_FALSE(shown("PosterNote"));
    EXPECT_FALSE(posterizeMarked());

    click("CheckBox5");  // antialiasing, not in the poster yet
    EXPECT_TRUE(shown("PosterNote"));
    EXPECT_EQ(find<QLabel>("PosterNote")->text(),
              QStringLiteral(" Options changed: Posterize applies them. "));
    EXPECT_TRUE(posterizeMarked());
    EXPECT_EQ(window->statusText(), status);  // the run's text stays
    click("CheckBox5");                       // back as in the poster
    EXPECT_FALSE(shown("PosterNote"));
    EXPECT_FALSE(posterizeMarked());

    // Yes saves the poster as shown.
    click("CheckBox5");
    const Bitmap shownPoster = window->viewBitmap().clone();
    script.confirmAnswers = {true};
    script.saveAnswers.push_back(SaveChoice{folder.file("as-shown"), 2});
    click("Button3");
    ASSERT_EQ(script.questions.size(), 1u);
    EXPECT_TRUE(script.questions[0].startsWith(
        QStringLiteral("The options have changed since this poster was made.")));
    EXPECT_EQ(fileBytes(folder.file("as-shown.png")), encodePng(shownPoster));

    // No posterizes with the options first, then saves.
    script.confirmAnswers = {false};
    script.saveAnswers.push_back(SaveChoice{folder.file("new"), 2});
    click("Button3");
    RunSettings antialiased;
    antialiased.antialias = true;
    EXPECT_EQ(fileBytes(folder.file("new.png")), encodePng(referenceRun(picture, antialiased)));
    EXPECT_FALSE(shown("PosterNote"));
    EXPECT_FALSE(posterizeMarked());

    // Options with no effect on the poster change nothing: the tile size without Mosaic.
    find<UpDown>("UpDown1")->setEnabled(true);
    find<UpDown>("UpDown1")->upButton()->click();
    EXPECT_FALSE(shown("PosterNote"));
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(EverydayTest, QuitAsksBeforeDiscardingAPosterNeverSaved) {
    click("Button5");  // nothing to lose
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(script.questions.empty());

    restart();
    open(writePicture("a.png"));
    click("Button2");
    click("Button5");  // No: the window stays
    ASSERT_EQ(script.questions.size(), 1u);
    EXPECT_EQ(script.questions[0],
              QStringLiteral("The poster has not been saved. Quit and discard it?"));
    EXPECT_EQ(script.questionDefaults[0], DefaultAnswer::No);
    EXPECT_TRUE(window->isVisible());

    script.saveAnswers.push_back(SaveChoice{folder.file("kept"), 2});
    click("Button3");
    click("Button5");  // saved: no question
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(script.questions.size(), 1u);

    // Yes with "Don't ask again" quits, and later posters are discarded without a question.
    restart();
    open(folder.file("a.png"));
    click("Button2");
    script.confirmAnswers = {true};
    script.dontAskAgainAnswers = {true};
    click("Button5");
    EXPECT_FALSE(window->isVisible());
    restart();
    open(folder.file("a.png"));
    click("Button2");
    click("Button5");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(script.questions.size(), 2u);
}

TEST_F(EverydayTest, CopyGivesThePictureOnScreenAndPasteOpensOne) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);  // nothing open yet
    EXPECT_TRUE(clipboard->image().isNull());

    const std::string picture = writePicture("cat.png", 3);
    open(picture);
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    const QImage before = clipboard->image();
    ASSERT_EQ(before.size(), QSize(20, 14));
    const Bitmap opened = loadPicture(picture);
    EXPECT_EQ(before.pixelColor(3, 2).red(), redOf(pixelValue(opened.row(2) + 9)));

    click("Button2");
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    const QImage poster = clipboard->image();
    const Bitmap& view = window->viewBitmap();
    for (const QPoint at : {QPoint(0, 0), QPoint(5, 7), QPoint(19, 13)}) {
        const RgbValue pixel = pixelValue(view.row(at.y()) + 3 * at.x());
        EXPECT_EQ(poster.pixelColor(at), QColor(redOf(pixel), greenOf(pixel), blueOf(pixel)));
    }

    // The poster pasted back is opened as a picture, pixel for pixel, to be posterized again.
    const Bitmap copied = view.clone();
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(window->statusText(), QStringLiteral(" Pasted picture loaded."));
    EXPECT_TRUE(sameBitmaps(window->viewBitmap(), copied));
    EXPECT_TRUE(enabled("Button2"));
    click("Button2");
    click("Button3");  // cancelled
    EXPECT_EQ(fileNamePart(script.proposedSaveNames.back()), "pasted-kamiro.png");

    // A picture file copied in a file manager opens as that file.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(picture))});
    clipboard->setMimeData(data);
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_EQ(window->currentFile(), picture);
}

}  // namespace
}  // namespace kamiro::test

namespace kamiro::test {
namespace {

// Tab reaches the colour panels and the tile size; the keys work there as on any control.
TEST_F(EverydayTest, KeyboardReachesThePanelsAndTheTileSize) {
    auto* outline = find<ColorPanel>("Panel2");
    auto* background = find<ColorPanel>("Panel3");
    auto* tiles = find<UpDown>("UpDown1");
    for (QWidget* w : {static_cast<QWidget*>(outline), static_cast<QWidget*>(background)}) {
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus);
    }
    // Space and Enter open the colour dialog of the panel with the focus.
    script.colorAnswers = {rgb(10, 20, 30), rgb(200, 100, 50)};
    outline->setFocus();
    QTest::keyClick(outline, Qt::Key_Space);
    background->setFocus();
    QTest::keyClick(background, Qt::Key_Return);
    EXPECT_EQ(window->outlineColor(), rgb(10, 20, 30));
    EXPECT_EQ(window->backgroundColor(), rgb(200, 100, 50));

    // Alt+M ticks Mosaic, Alt+Z reaches the tile size, which then takes arrows, pages and digits.
    QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(checked("CheckBox6"));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::AltModifier);
    ASSERT_TRUE(tiles->hasFocus());
    const struct {
        Qt::Key key;
        int position;
    } steps[] = {{Qt::Key_Right, 6}, {Qt::Key_PageUp, 16}, {Qt::Key_Left, 15},
                 {Qt::Key_End, 99},  {Qt::Key_PageUp, 99}, {Qt::Key_PageDown, 89},
                 {Qt::Key_Home, 2},  {Qt::Key_Down, 2},    {Qt::Key_4, 4}};
    for (const auto& step : steps) {
        QTest::keyClick(tiles, step.key);
        EXPECT_EQ(tiles->position(), step.position) << step.key;
    }
    QTest::keyClick(tiles, Qt::Key_2);  // typed right after the 4: 42
    EXPECT_EQ(tiles->position(), 42);
    EXPECT_EQ(find<QLabel>("Label9")->text(), QStringLiteral("42 px"));
    QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);
    EXPECT_FALSE(checked("CheckBox6"));
    EXPECT_FALSE(tiles->isEnabled());
}

// Every option has an Alt key, none of them one of the buttons'.
TEST_F(EverydayTest, EveryOptionHasAnAltKeyApartFromTheButtons) {
    const std::pair<Qt::Key, const char*> boxes[] = {
        {Qt::Key_N, "CheckBox3"}, {Qt::Key_G, "CheckBox4"}, {Qt::Key_R, "CheckBox2"},
        {Qt::Key_B, "CheckBox1"}, {Qt::Key_I, "CheckBox5"}, {Qt::Key_M, "CheckBox6"}};
    for (const auto& [key, name] : boxes) {
        const bool before = checked(name);
        QTest::keyClick(window.get(), key, Qt::AltModifier);
        EXPECT_NE(checked(name), before) << name;
        EXPECT_TRUE(find(name)->hasFocus()) << name;
    }
    QTest::keyClick(window.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(find("RadioButton3")->hasFocus());
    QTest::keyClick(window.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(find("Panel2")->hasFocus());
    QTest::keyClick(window.get(), Qt::Key_K, Qt::AltModifier);
    EXPECT_TRUE(find("Panel3")->hasFocus());
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6"}) {
        const QString caption = button(name)->text();
        const QChar letter = caption.at(caption.indexOf(QLatin1Char('&')) + 1).toUpper();
        EXPECT_FALSE(QStringLiteral("NBRGIMCLKZ").contains(letter)) << name;
    }
    // The captions keep their text.
    EXPECT_EQ(button("CheckBox5")->text(), QStringLiteral("Antialiasing"));
}

}  // namespace
}  // namespace kamiro::test
