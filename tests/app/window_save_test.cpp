// Save: the dialog's filter and proposal, the extension rules, the bytes written, and the
// question before a name grown by its extension replaces a file.

#include <filesystem>

#include "io/file_names.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

const QString kSaveFilter = QStringLiteral(
    "BMP - Windows Bitmap (*.bmp)|*.BMP|PNG - Portable Network Graphics (*.png)|*.PNG");

class SaveTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        picture = folder.file("cat.png");
        writePngFile(makePicture(13, 9), picture);  // odd width: BMP rows need padding
        script.openAnswers.push_back(picture);
        click("Button1");
        click("Button2");
        ASSERT_TRUE(enabled("Button3"));
    }
    void save(const std::string& name, int filterIndex) {
        script.saveAnswers.push_back(SaveChoice{name, filterIndex});
        click("Button3");
    }

    TempFolder folder;
    std::string picture;
};

TEST_F(SaveTest, DialogGetsTheFilterThePngIndexAndTheProposedName) {
    click("Button3");  // cancelled
    EXPECT_EQ(script.saveFilters.at(0), kSaveFilter);
    EXPECT_EQ(script.saveFilterIndexes.at(0), 2);
    EXPECT_EQ(script.proposedSaveNames.at(0), folder.file("cat"));
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(SaveTest, ChosenTypeDecidesTheFormatAndTheAppendedExtension) {
    const struct {
        const char* typed;
        int filterIndex;
        const char* written;
        SaveFormat format;
    } cases[] = {
        {"out", 1, "out.bmp", SaveFormat::Bmp},
        {"kept.Bmp", 1, "kept.Bmp", SaveFormat::Bmp},
        {"cat.png", 1, "cat.png.bmp", SaveFormat::Bmp},
        {"out", 2, "out.png", SaveFormat::Png},
        {"upper.PNG", 2, "upper.PNG", SaveFormat::Png},
        {"cat.jpg", 2, "cat.jpg.png", SaveFormat::Png},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        save(folder.file(c.typed), c.filterIndex);
        const std::vector<std::uint8_t> expected = c.format == SaveFormat::Bmp
                                                       ? encodeBmp(window->viewBitmap())
                                                       : encodePng(window->viewBitmap());
        EXPECT_EQ(fileBytes(folder.file(c.written)), expected);
    }
    EXPECT_TRUE(script.questions.empty());
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(SaveTest, SavedPngEqualsTheCommandLineResult) {
    save(folder.file("result"), 2);
    EXPECT_EQ(fileBytes(folder.file("result.png")),
              encodePng(referenceRun(picture, RunSettings())));
}

TEST_F(SaveTest, CancelOrEmptyNameWritesNothing) {
    click("Button3");
    save("", 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    EXPECT_TRUE(script.errors.empty());
}

TEST_F(SaveTest, AskedBeforeTheAppendedExtensionReplacesAFile) {
    const std::string existing = folder.file("old.bmp");
    writeText(existing, "keep me");
    script.confirmAnswers = {false, true};

    save(folder.file("old"), 1);
    ASSERT_EQ(script.questions.size(), 1u);
    EXPECT_EQ(script.questions[0],
              QString::fromStdString(existing) +
                  QStringLiteral(" already exists.\nDo you want to replace it?"));
    EXPECT_EQ(script.questionDefaults.at(0), DefaultAnswer::No);
    EXPECT_EQ(fileBytes(existing), std::vector<std::uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

    save(folder.file("old"), 1);
    EXPECT_EQ(fileBytes(existing), encodeBmp(window->viewBitmap()));

    // A name typed with its extension was already confirmed by the dialog.
    save(existing, 1);
    EXPECT_EQ(script.questions.size(), 2u);
}

// Save proposes cat for cat.png; two presses of Enter must not put the poster over the photo.
TEST_F(SaveTest, QuestionNamesTheOpenedPictureAndEnterKeepsIt) {
    const std::vector<std::uint8_t> photo = fileBytes(picture);
    const std::string spellings[] = {folder.file("cat"), folder.path() + "/./cat"};
    for (const std::string& typed : spellings) {
        SCOPED_TRACE(typed);
        script.questions.clear();
        script.questionDefaults.clear();
        save(typed, 2);
        ASSERT_EQ(script.questions.size(), 1u);
        EXPECT_EQ(script.questions[0],
                  QStringLiteral("cat.png is the picture you opened. Replace it with the poster?"));
        EXPECT_EQ(script.questionDefaults.at(0), DefaultAnswer::No);
        EXPECT_EQ(fileBytes(picture), photo);  // unanswered, as Enter on No
    }
    script.confirmAnswers = {true};
    save(folder.file("cat"), 2);
    EXPECT_EQ(fileBytes(picture), encodePng(window->viewBitmap()));
}

TEST_F(SaveTest, FileThatCannotBeCreatedIsReported) {
    save(folder.file("missing/out"), 2);
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_TRUE(script.errors[0].contains(QStringLiteral("out.png")))
        << script.errors[0].toStdString();
    EXPECT_TRUE(enabled("Button3"));
}

}  // namespace
}  // namespace kamiro::test
