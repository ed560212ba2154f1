// Save: the dialog's filter and proposal, the extension rules, the bytes written, and the
// question before a name grown by its extension replaces a file.

#include <cstdio>
#include <filesystem>
#include <regex>

#include <QtTest/QTest>

#include "color_panel.h"
#include "io/file_names.h"
#include "test_pictures.h"
#include "vector/poster_colours.h"
#include "vector/vector_poster.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

const QString kSaveFilter = QStringLiteral(
    "BMP - Windows Bitmap (*.bmp)|*.BMP|PNG - Portable Network Graphics (*.png)|*.PNG");
// The third type comes after the two above.
const QString kIndexedPngFilter = QStringLiteral("|PNG - indexed, smaller (*.png)|*.PNG");
const QString kVectorFilters = QStringLiteral(
    "|SVG - vector (*.svg)|*.SVG|PDF - vector (*.pdf)|*.PDF"
    "|PDF - separations (*.pdf)|*.PDF");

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
    EXPECT_EQ(script.saveFilters.at(0), kSaveFilter + kIndexedPngFilter + kVectorFilters);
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
        {"small", 3, "small.png", SaveFormat::IndexedPng},
        {"small2.PNG", 3, "small2.PNG", SaveFormat::IndexedPng},
        {"cat.bmp", 3, "cat.bmp.png", SaveFormat::IndexedPng},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        save(folder.file(c.typed), c.filterIndex);
        const Bitmap& view = window->viewBitmap();
        const std::vector<std::uint8_t> expected = c.format == SaveFormat::Bmp ? encodeBmp(view)
                                                   : c.format == SaveFormat::IndexedPng
                                                       ? encodeIndexedPng(view).bytes
                                                       : encodePng(view);
        EXPECT_EQ(fileBytes(folder.file(c.written)), expected);
    }
    EXPECT_FALSE(shown("SaveNote"));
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

// The indexed PNG of a picture of at most 256 colours; with more, the smaller truecolour PNG and
// a note after the status text, which stays as the run left it, until the next status text.
TEST_F(SaveTest, IndexedTypeWritesSmallerPngOrSaysWhyNot) {
    save(folder.file("small"), 3);
    const EncodedPng indexed = encodeIndexedPng(window->viewBitmap());
    ASSERT_TRUE(indexed.indexed);
    EXPECT_EQ(fileBytes(folder.file("small.png")), indexed.bytes);
    EXPECT_LT(indexed.bytes.size(), encodePng(window->viewBitmap()).size());

    const std::string soft = folder.file("soft.png");
    writePngFile(makePicture(90, 60), soft);
    script.openAnswers.push_back(soft);
    click("Button1");
    click("CheckBox5");  // antialiasing: colours between colours
    click("Button2");
    const QString status = window->statusText();
    save(folder.file("soft-out"), 3);
    const EncodedPng truecolour = encodeIndexedPng(window->viewBitmap());
    ASSERT_FALSE(truecolour.indexed);
    EXPECT_EQ(fileBytes(folder.file("soft-out.png")), truecolour.bytes);
    EXPECT_EQ(window->statusText(), status);
    const auto* note = find<QLabel>("SaveNote");
    EXPECT_TRUE(shown("SaveNote"));
    EXPECT_EQ(note->text(),
              QStringLiteral(" soft-out.png: more than 256 colours; written as a truecolour PNG"));
    // The note is cut off in a narrow window; a box says it too, once.
    EXPECT_EQ(script.notes,
              std::vector<QString>{QStringLiteral(
                  "soft-out.png: more than 256 colours; written as a truecolour PNG.")});

    click("Button2");
    EXPECT_FALSE(shown("SaveNote"));
    save(folder.file("soft-again"), 2);
    EXPECT_FALSE(shown("SaveNote"));
    EXPECT_TRUE(script.errors.empty());
}

// The layers of an SVG file, as colour ids in their order.
std::vector<std::string> svgLayers(const std::string& path) {
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> ids;
    const std::regex layer("<g id=\"(c[0-9a-f]{6})\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), layer);
         it != std::sregex_iterator(); ++it) {
        ids.push_back((*it)[1]);
    }
    return ids;
}

std::vector<std::string> colourIds(const Bitmap& picture) {
    const vector::PosterColours colours(picture);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "c%06x", static_cast<unsigned>(colours.colour(i)));
        ids.emplace_back(id);
    }
    return ids;
}

TEST_F(SaveTest, VectorTypesTraceThePosterAsItWasBeforeSoftening) {
    save(folder.file("plain"), 4);
    const std::vector<std::string> layers = svgLayers(folder.file("plain.svg"));
    EXPECT_EQ(layers, colourIds(window->viewBitmap()));
    save(folder.file("plain.PDF"), 5);
    const std::vector<std::uint8_t> pdf = fileBytes(folder.file("plain.PDF"));
    ASSERT_GE(pdf.size(), 5u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
    // Separations as the command line writes them for the same poster and name.
    save(folder.file("plates"), 6);
    vector::VectorSettings separations;
    separations.format = vector::VectorFormat::Pdf;
    separations.separations = vector::SeparationSettings{};
    separations.separations->posterName = "plates.pdf";
    EXPECT_EQ(fileBytes(folder.file("plates.pdf")),
              vector::encodeVector(window->viewBitmap(), separations));

    click("CheckBox5");  // antialiasing: colours between colours in the view
    click("Button2");
    ASSERT_GT(colourIds(window->viewBitmap()).size(), layers.size());
    save(folder.file("soft"), 4);
    EXPECT_EQ(svgLayers(folder.file("soft.svg")), layers);
    EXPECT_TRUE(script.errors.empty());
}

// Grey 128 but for the left border's pixel in row 8 and the pixel below its right neighbour, both
// darker, and that neighbour, lighter: softening pulls both dark pixels exactly to the grey
// around, so the view's border is one grey while the poster's border is not.
Bitmap borderThatSofteningEvensOut() {
    Bitmap picture(16, 16);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            storePixel(picture.row(y) + 3 * x, rgb(128, 128, 128));
        }
    }
    storePixel(picture.row(8), rgb(104, 104, 104));
    storePixel(picture.row(8) + 3, rgb(192, 192, 192));
    storePixel(picture.row(9) + 3, rgb(104, 104, 104));
    return picture;
}

// The frame belongs to the poster exactly when its run drew outlines, in the outline colour,
// whatever the softened view's border looks like: Save traces what the command line does.
TEST_F(SaveTest, VectorPosterIsFramedAsItsRunFramedIt) {
    const std::string even = folder.file("even.png");
    writePngFile(borderThatSofteningEvensOut(), even);
    script.openAnswers.push_back(even);
    click("Button1");
    click("CheckBox2");  // isolated pixels stay
    click("CheckBox5");  // antialiasing
    const RgbValue red = rgb(200, 0, 0);
    script.colorAnswers.push_back(red);
    QTest::mouseClick(find<ColorPanel>("Panel2"), Qt::LeftButton);
    RunSettings reference;  // as the command line runs it for a vector file: not softened
    reference.removeIsolatedPixels = false;
    reference.outlineColor = red;
    for (const bool noOutline : {true, false}) {
        if (checked("CheckBox3") != noOutline) {
            click("CheckBox3");
        }
        click("Button2");
        reference.noOutline = noOutline;
        const Bitmap poster = referenceRun(even, reference);
        if (noOutline) {
            const Bitmap& view = window->viewBitmap();
            ASSERT_EQ(pixelValue(view.row(8)), pixelValue(view.row(0)));
            ASSERT_NE(pixelValue(poster.row(8)), pixelValue(poster.row(0)));
        }
        const std::string name = noOutline ? "bare" : "outlined";
        save(folder.file(name), 4);
        EXPECT_EQ(fileBytes(folder.file(name + ".svg")),
                  vector::encodeVector(poster, vector::VectorSettings()))
            << name;
    }
    EXPECT_TRUE(script.errors.empty());
}

}  // namespace
}  // namespace kamiro::test
