/*
 * Checks the text rules that derive one file name from another: the extension added on saving, the
 * name proposed for a picture, the output files and folder of a batch, and the parts of a path.
 * Each test feeds literal names to a function and compares the result with the expected text,
 * through parameter tables or plain loops. The paths are only strings, no file is created, and the
 * tests share no state, so they can run in any order.
 */
#include "io/file_names.h"

#include <gtest/gtest.h>

namespace kamiro {
namespace {

struct SaveNameCase {
    const char* typed;
    SaveFormat format;
    const char* written;
};

class SaveExtension : public ::testing::TestWithParam<SaveNameCase> {};

// A match keeps the name as typed, capitals included. A different picture extension is kept and
// added to, so "cat.jpg" saved as PNG is "cat.jpg.png".
TEST_P(SaveExtension, AppendsLowerCaseExtensionUnlessLastFourCharactersMatch) {
    const SaveNameCase& c = GetParam();
    EXPECT_EQ(withSaveExtension(c.typed, c.format), c.written);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveExtension,
                         ::testing::Values(SaveNameCase{"cat", SaveFormat::Png, "cat.png"},
                                           SaveNameCase{"cat.PNG", SaveFormat::Png, "cat.PNG"},
                                           SaveNameCase{"cat.jpg", SaveFormat::Png, "cat.jpg.png"},
                                           SaveNameCase{"cat.png", SaveFormat::Bmp, "cat.png.bmp"},
                                           SaveNameCase{"out", SaveFormat::Bmp, "out.bmp"},
                                           SaveNameCase{"out.Bmp", SaveFormat::Bmp, "out.Bmp"},
                                           SaveNameCase{"/pics/a.pNg", SaveFormat::Png,
                                                        "/pics/a.pNg"},
                                           // Only the last four characters count: no dot, no match.
                                           SaveNameCase{"catpng", SaveFormat::Png, "catpng.png"},
                                           SaveNameCase{"png", SaveFormat::Png, "png.png"}));

// chelsea.heic must not become "chelsea." (and then chelsea..png).
TEST(ProposedSaveName, DropsTheWholeExtensionWhateverItsLength) {
    // Only a dot in the file name counts: "/my.pics/scan" has its dot in the folder and stays
    // whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/pics/cat.jpg", "/pics/cat"},
        {"/pics/photo.jpeg", "/pics/photo"},
        {"/pics/chelsea.heic", "/pics/chelsea"},
        {"/pics/scan.tiff", "/pics/scan"},
        {"/pics/a.b", "/pics/a"},
        {"/pics/scan", "/pics/scan"},
        {"/my.pics/scan", "/my.pics/scan"},
        {"a.jpg", "a"},
        {"", ""},
    };
    for (const auto& [current, proposal] : cases) {
        EXPECT_EQ(proposedSaveName(current), proposal) << current;
    }
}

// A dot that opens the file name does not start an extension, so ".profile" stays. Of several dots
// the last one decides: "archive.tar.gz" loses only ".gz". A dot at the end is dropped as well.
TEST(WithoutExtension, DropsFromTheFileNamesLastDotOn) {
    const std::pair<const char*, const char*> cases[] = {
        {"photo.jpeg", "photo"},
        {"/pics/photo.webp", "/pics/photo"},
        {"photo.heic", "photo"},
        {"a.jpg", "a"},
        {"scan", "scan"},
        {"/my.pictures/scan", "/my.pictures/scan"},
        {"archive.tar.gz", "archive.tar"},
        {".profile", ".profile"},
        {"dir/.hidden", "dir/.hidden"},
        {"photo.", "photo"},
        {"", ""},
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(withoutExtension(path), stem) << path;
    }
}

// No dot is needed, so "notapng" counts as a PNG name. Names shorter than three characters must
// give false.
TEST(IsPngName, LooksAtTheLastThreeCharactersInAnyCase) {
    EXPECT_TRUE(isPngName("/a/b.png"));
    EXPECT_TRUE(isPngName("/a/b.Png"));
    EXPECT_TRUE(isPngName("PNG"));
    EXPECT_TRUE(isPngName("notapng"));
    EXPECT_FALSE(isPngName("/a/b.jpeg"));
    EXPECT_FALSE(isPngName("ng"));
    EXPECT_FALSE(isPngName(""));
}

// The output is stated for refused names too, because batchOutputFile gives a name whether or not
// isAcceptedBatchName agrees.
struct BatchNameCase {
    const char* name;
    bool accepted;
    const char* output;  // in the folder /out
};

class BatchNames : public ::testing::TestWithParam<BatchNameCase> {};

TEST_P(BatchNames, AcceptanceAndOutputName) {
    const BatchNameCase& c = GetParam();
    EXPECT_EQ(isAcceptedBatchName(c.name), c.accepted) << c.name;
    EXPECT_EQ(batchOutputFile("/out", c.name), c.output) << c.name;
}

// Names without a dot show the two rules at their edges. "gif" and "noextbmp" are accepted by
// their last three letters alone, while "motif" and "webp" are refused. Where no longer extension
// such as ".jpeg" is recognised, the last three characters of the whole path give way to "png", so
// a short name eats into the folder: "/out/g" loses "t/g" and becomes "/oupng".
INSTANTIATE_TEST_SUITE_P(
    Names, BatchNames,
    ::testing::Values(
        BatchNameCase{"holiday.JPG", true, "/out/holiday.png"},
        BatchNameCase{"logo.png", true, "/out/logo.png"},
        BatchNameCase{"d.PNG", true, "/out/d.png"}, BatchNameCase{"a.bmp", true, "/out/a.png"},
        BatchNameCase{"anim.Gif", true, "/out/anim.png"},
        BatchNameCase{"clip.wmf", true, "/out/clip.png"},
        BatchNameCase{"c.jpeg", true, "/out/c.png"},
        BatchNameCase{"IMG_1.HEIC", true, "/out/IMG_1.png"},
        BatchNameCase{"p.heif", true, "/out/p.png"}, BatchNameCase{"p.Avif", true, "/out/p.png"},
        BatchNameCase{"w.webp", true, "/out/w.png"}, BatchNameCase{"s.tif", true, "/out/s.png"},
        BatchNameCase{"s.TIFF", true, "/out/s.png"}, BatchNameCase{"motif", false, "/out/mopng"},
        BatchNameCase{"webp", false, "/out/wpng"},
        BatchNameCase{"notes.heic.txt", false, "/out/notes.heic.png"},
        BatchNameCase{"b.txt", false, "/out/b.png"},
        BatchNameCase{"noextbmp", true, "/out/noextpng"}, BatchNameCase{"gif", true, "/out/png"},
        BatchNameCase{"pg", false, "/outpng"}, BatchNameCase{"g", false, "/oupng"},
        BatchNameCase{".hidden.jpg", true, "/out/.hidden.png"}));

// Both give "/pics/photo.png": distinct sources do not guarantee distinct outputs, so a caller
// must not rely on it.
TEST(BatchOutputFile, TwoSourcesCanShareOneOutputName) {
    EXPECT_EQ(batchOutputFile("/pics", "photo.jpg"), batchOutputFile("/pics", "photo.gif"));
}

// The folder, a separator and the name are joined first and doubled separators reduced afterwards:
// "/" gives "//kamiro_output.42", then "/kamiro_output.42". Doubles inside the given folder are
// reduced too.
TEST(OutputSubfolderName, AppendsTickAndReducesDoubledSeparators) {
    EXPECT_EQ(outputSubfolderName("/home/me/pics", 123456), "/home/me/pics/kamiro_output.123456");
    EXPECT_EQ(outputSubfolderName("/", 42), "/kamiro_output.42");
    EXPECT_EQ(outputSubfolderName("/pics/", 0), "/pics/kamiro_output.0");
    // The largest 32-bit tick must be printed as an unsigned number, not as -1.
    EXPECT_EQ(outputSubfolderName("a//b", 4294967295u), "a/b/kamiro_output.4294967295");
    // Replacement works left to right on the original text only.
    EXPECT_EQ(outputSubfolderName("///x", 1), "//x/kamiro_output.1");
}

// A file directly under the root keeps "/" as its folder, which sets it apart from a bare name,
// whose folder is empty. A path that ends in a separator has an empty file name.
TEST(PathParts, FileNameAndFolder) {
    EXPECT_EQ(fileNamePart("/pics/cat.jpg"), "cat.jpg");
    EXPECT_EQ(fileNamePart("cat.jpg"), "cat.jpg");
    EXPECT_EQ(fileNamePart("/pics/"), "");
    EXPECT_EQ(folderPart("/pics/out/cat.png"), "/pics/out");
    EXPECT_EQ(folderPart("/cat.png"), "/");
    EXPECT_EQ(folderPart("cat.png"), "");
}

}  // namespace
}  // namespace kamiro
