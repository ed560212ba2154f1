#include "io/picture_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "io/decoders.h"
#include "io/picture_writer.h"
#include "io_test_support.h"
#include "platform/row_bands.h"

namespace kamiro {
namespace {

// The pictures make_fixtures.py wrote at build time, each with its expected pixels.
class Fixtures {
  public:
    static Fixtures& get() {
        static Fixtures instance;
        return instance;
    }
    bool ready() const { return ready_; }
    std::string path(const std::string& name) const {
        return std::string(KAMIRO_IO_FIXTURE_DIR) + "/" + name;
    }

  private:
    Fixtures() : ready_(std::filesystem::exists(path("done"))) {}
    bool ready_;
};

struct Expected {
    int width = 0;
    int height = 0;
    int tolerance = 0;
    bool marked = false;
    RgbValue mark = 0;
    std::vector<std::uint8_t> rgb;
};

Expected expectedFor(const std::string& name) {
    Expected e;
    std::ifstream meta(Fixtures::get().path(name + ".meta"));
    int marked = 0, r = 0, g = 0, b = 0;
    meta >> e.width >> e.height >> e.tolerance >> marked >> r >> g >> b;
    e.marked = marked != 0;
    e.mark = rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                 static_cast<std::uint8_t>(b));
    e.rgb = test::readBytes(Fixtures::get().path(name + ".rgb"));
    return e;
}

// Largest difference of any channel, and where it is.
std::string compare(const Bitmap& picture, const Expected& e, int& worst) {
    worst = 0;
    std::string where;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* row = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* want = &e.rgb[3 * (static_cast<std::size_t>(y) * e.width + x)];
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(int(row[3 * x + 2 - c]) - int(want[c]));
                if (diff > worst) {
                    worst = diff;
                    std::ostringstream s;
                    s << "(" << x << ", " << y << ") channel " << c << ": got "
                      << int(row[3 * x + 2 - c]) << ", want " << int(want[c]);
                    where = s.str();
                }
            }
        }
    }
    return where;
}

std::string testNameOf(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

class ReadsFixture : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (!Fixtures::get().ready()) {
            GTEST_SKIP() << "Pillow or ImageMagick missing: no fixtures";
        }
    }
};

TEST_P(ReadsFixture, DeliversTheExpectedPixelsAndMark) {
    const std::string name = GetParam();
    const Expected e = expectedFor(name);
    const Bitmap picture = loadPicture(Fixtures::get().path(name));
    ASSERT_EQ(picture.pixelFormat(), PixelFormat::pf24bit);
    ASSERT_EQ(picture.width(), e.width);
    ASSERT_EQ(picture.height(), e.height);
    int worst = 0;
    const std::string where = compare(picture, e, worst);
    EXPECT_LE(worst, e.tolerance) << where;
    EXPECT_EQ(picture.transparent(), e.marked);
    if (e.marked) {
        EXPECT_EQ(picture.transparentColor(), e.mark);
    }
}

TEST_P(ReadsFixture, SameFromMemory) {
    const std::string name = GetParam();
    const auto bytes = test::readBytes(Fixtures::get().path(name));
    const Bitmap fromFile = loadPicture(Fixtures::get().path(name));
    const Bitmap fromMemory = loadPictureFromMemory(bytes, name);
    EXPECT_TRUE(test::samePixels(fromFile, fromMemory));
    EXPECT_EQ(fromFile.transparent(), fromMemory.transparent());
}

// Cutting a file short must end in LoadError naming the file, whatever the format.
TEST_P(ReadsFixture, TruncatedFileGivesLoadErrorNamingTheFile) {
    const std::string name = GetParam();
    const auto bytes = test::readBytes(Fixtures::get().path(name));
    for (std::size_t keep : {bytes.size() / 2, bytes.size() * 3 / 4, std::size_t{10}}) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + keep);
        try {
            loadPictureFromMemory(cut, "cut/" + name);
            ADD_FAILURE() << "loaded with " << keep << " of " << bytes.size() << " bytes";
        } catch (const LoadError& error) {
            EXPECT_NE(std::string(error.what()).find("\"cut/" + name + "\""), std::string::npos)
                << error.what();
        }
    }
}

// Damage inside the file may or may not be noticed, but must never crash or hang.
TEST_P(ReadsFixture, CorruptedBytesNeverCrash) {
    const std::string name = GetParam();
    const auto bytes = test::readBytes(Fixtures::get().path(name));
    std::uint32_t seed = 99;
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> damaged = bytes;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t at = 8 + (seed >> 8) % (damaged.size() - 8);
            damaged[at] = static_cast<std::uint8_t>(seed >> 3);
        }
        // The decoders themselves, here in the test's process even where the reader would start
        // the decoding worker: forty workers a file would make the test slow for nothing.
        try {
            const Bitmap b = loadPictureInThisProcess(damaged, name);
            EXPECT_FALSE(b.empty());
        } catch (const LoadError&) {
        }
    }
}

// A progressive file whose last scan is repeated until it has more than 100 scans: each repeat
// is well-formed, so only the scan limit stops the decoder.
TEST(JpegReader, RefusesMoreThanOneHundredScans) {
    if (!Fixtures::get().ready()) {
        GTEST_SKIP() << "Pillow missing: no fixtures";
    }
    const auto bytes = test::readBytes(Fixtures::get().path("progressive.jpg"));
    std::size_t lastScan = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            lastScan = i;
        }
    }
    ASSERT_GT(lastScan, 0u);
    std::vector<std::uint8_t> many(bytes.begin(), bytes.end() - 2);
    for (int i = 0; i < 120; ++i) {
        many.insert(many.end(), bytes.begin() + static_cast<std::ptrdiff_t>(lastScan),
                    bytes.end() - 2);
    }
    many.insert(many.end(), {0xFF, 0xD9});
    try {
        loadPictureFromMemory(many, "scans.jpg");
        FAIL() << "loaded";
    } catch (const LoadError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "Cannot read \"scans.jpg\": too many scans in a progressive file (more than 100)");
    }
    // The same file with a few repeats is still read.
    std::vector<std::uint8_t> few(bytes.begin(), bytes.end() - 2);
    few.insert(few.end(), bytes.begin() + static_cast<std::ptrdiff_t>(lastScan), bytes.end());
    EXPECT_NO_THROW(loadPictureFromMemory(few, "few.jpg"));
}

// A JPEG whose picture data are complete reads without one or both bytes of its end marker; one
// whose data end early does not, even where the cut falls between two progressive scans.
TEST(JpegReader, MissingEndMarkerAloneIsNoDamage) {
    if (!Fixtures::get().ready()) {
        GTEST_SKIP() << "no fixtures";
    }
    for (const char* name :
         {"baseline.jpg", "progressive.jpg", "grey.jpg", "cmyk.jpg", "orientation6.jpg"}) {
        const auto bytes = test::readBytes(Fixtures::get().path(name));
        ASSERT_EQ(bytes.end()[-2], 0xFF);
        ASSERT_EQ(bytes.end()[-1], 0xD9);
        const Bitmap whole = loadPictureFromMemory(bytes, name);
        for (std::size_t cut : {1, 2}) {
            SCOPED_TRACE(std::string(name) + " without " + std::to_string(cut) + " bytes");
            const std::vector<std::uint8_t> shorter(bytes.begin(),
                                                    bytes.end() - static_cast<std::ptrdiff_t>(cut));
            EXPECT_TRUE(test::samePixels(loadPictureFromMemory(shorter, name), whole));
        }
    }
    const auto progressive = test::readBytes(Fixtures::get().path("progressive.jpg"));
    std::size_t lastScan = 0;
    for (std::size_t i = 0; i + 1 < progressive.size(); ++i) {
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) {
            lastScan = i;
        }
    }
    const std::vector<std::uint8_t> betweenScans(
        progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(lastScan));
    EXPECT_EQ(test::loadErrorOf(betweenScans, "cut.jpg"),
              "Cannot read \"cut.jpg\": the file ends too early");
    const std::vector<std::uint8_t> rowsMissing(progressive.begin(), progressive.end() - 60);
    EXPECT_EQ(test::loadErrorOf(rowsMissing, "cut.jpg"),
              "Cannot read \"cut.jpg\": the file ends too early");
}

// What a decoder tells a watcher, in order. A picture after one that ended is a new one even at
// the same address: an allocator may give the freed rows of the first to the second.
class RecordingWatcher : public RowWatcher {
  public:
    void rowsReady(const Bitmap& picture, int endRow) override {
        if (pictures.empty() || ends.size() == pictures.size() ||
            pictures.back() != picture.row(0)) {
            pictures.push_back(picture.row(0));
            lastRows.push_back(0);
        }
        EXPECT_GT(endRow, lastRows.back()) << "rows come in order";
        lastRows.back() = endRow;
    }
    void pictureEnds(const Bitmap&, bool complete) override { ends.push_back(complete); }

    std::vector<const std::uint8_t*> pictures;
    std::vector<int> lastRows;
    std::vector<bool> ends;
};

// The watcher sees every row of the picture that comes back, then its end; a picture that is
// turned upright afterwards is not watched, and a damaged one ends incomplete.
TEST(JpegReader, TellsAWatcherOfEachRowOfThePictureItReturns) {
    if (!Fixtures::get().ready()) {
        GTEST_SKIP() << "no fixtures";
    }
    for (const char* name :
         {"baseline.jpg", "progressive.jpg", "grey.jpg", "cmyk.jpg", "orientation1.jpg"}) {
        SCOPED_TRACE(name);
        RecordingWatcher watcher;
        const Bitmap picture =
            loadPictureFromMemory(test::readBytes(Fixtures::get().path(name)), name, &watcher);
        ASSERT_EQ(watcher.pictures.size(), 1u);
        EXPECT_EQ(watcher.pictures.front(), picture.row(0));
        EXPECT_EQ(watcher.lastRows.front(), picture.height());
        EXPECT_EQ(watcher.ends, std::vector<bool>{true});
    }
    RecordingWatcher turned;
    loadPictureFromMemory(test::readBytes(Fixtures::get().path("orientation6.jpg")), "6.jpg",
                          &turned);
    EXPECT_TRUE(turned.pictures.empty());

    // Cut in its rows: read once, then again with its end mended; both end incomplete.
    const auto baseline = test::readBytes(Fixtures::get().path("baseline.jpg"));
    const std::vector<std::uint8_t> cut(baseline.begin(), baseline.end() - 60);
    RecordingWatcher damaged;
    EXPECT_THROW(loadPictureFromMemory(cut, "cut.jpg", &damaged), LoadError);
    EXPECT_EQ(damaged.ends, (std::vector<bool>{false, false}));
    EXPECT_EQ(damaged.ends.size(), damaged.pictures.size());
}

// Pictures of over 4 MB have their pages faulted in by a helper thread while they are decoded.
// The pixels are those decoded without it, and a file cut short fails as it does without it:
// the helper is stopped before the half-read picture goes.
TEST(LargePicture, ReadsAlikeWithAndWithoutThePageHelper) {
    if (!Fixtures::get().ready()) {
        GTEST_SKIP() << "no fixtures";
    }
    struct Workers {
        ~Workers() { setRowBandWorkers(0); }
    } restore;
    setRowBandWorkers(1);
    const auto jpeg = test::readBytes(Fixtures::get().path("large.jpg"));
    const auto png = encodePng(loadPictureFromMemory(jpeg, "large.jpg"));
    for (const auto& [bytes, name] : {std::pair{jpeg, "large.jpg"}, std::pair{png, "large.png"}}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> cut(
            bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
        setRowBandWorkers(1);
        const Bitmap alone = loadPictureFromMemory(bytes, name);
        const std::string cutAlone = test::loadErrorOf(cut, name);
        EXPECT_NE(cutAlone.find("the file ends too early"), std::string::npos) << cutAlone;
        setRowBandWorkers(2);
        for (int run = 0; run < 3; ++run) {
            EXPECT_TRUE(test::samePixels(loadPictureFromMemory(bytes, name), alone)) << run;
            EXPECT_EQ(test::loadErrorOf(cut, name), cutAlone) << run;
        }
    }
}

// A file of several pages gives its first; the pages after it are never read, so a file cut in
// them still reads.
TEST(TiffReader, ReadsTheFirstPageOnly) {
    if (!Fixtures::get().ready()) {
        GTEST_SKIP() << "no fixtures";
    }
    const Bitmap first = loadPicture(Fixtures::get().path("rgb8.tif"));
    EXPECT_TRUE(test::samePixels(loadPicture(Fixtures::get().path("pages.tif")), first));
    const auto bytes = test::readBytes(Fixtures::get().path("pages.tif"));
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 40);
    EXPECT_TRUE(test::samePixels(loadPictureFromMemory(cut, "pages.tif"), first));
}

// The fixture with the size fields after the last occurrence of tag (the grid's, in a HEIC made of
// tiles) replaced by a claim over
// the limits: big-endian 32-bit width and height (HEIF's ispe, after version and flags), or
// little-endian 24-bit width - 1 and height - 1 (WebP's VP8X canvas, after size and flags).
std::vector<std::uint8_t> claimingSize(const std::string& fixture, const std::string& tag,
                                       std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = test::readBytes(Fixtures::get().path(fixture));
    const auto at =
        std::find_end(bytes.begin(), bytes.end(), tag.begin(), tag.end()) - bytes.begin();
    const auto put = [&](std::size_t offset, std::uint32_t value, int size, bool bigEndian) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian ? size - 1 - i : i);
            bytes.at(offset + static_cast<std::size_t>(i)) =
                static_cast<std::uint8_t>(value >> shift);
        }
    };
    const auto base = static_cast<std::size_t>(at) + 8;
    if (tag == "ispe") {
        put(base, width, 4, true);
        put(base + 4, height, 4, true);
    } else {
        put(base + 4, width - 1, 3, false);
        put(base + 7, height - 1, 3, false);
    }
    return bytes;
}

TEST(PictureReaderLimits, HeifAndWebpSizesAreCheckedBeforeDecoding) {
    if (!Fixtures::get().ready()) {
        GTEST_SKIP() << "no fixtures";
    }
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* name;
        const char* claim;
    };
    const Case cases[] = {
        {claimingSize("photo.heic", "ispe", 40000, 40000), "big.heic", "40000 x 40000"},
        // A side over ours is libheif's own limit too, which speaks first, in its words.
        {claimingSize("photo.avif", "ispe", 70000, 7), "wide.avif", "70000x7"},
        {claimingSize("animated.webp", "VP8X", 70000, 7), "wide.webp", "70000 x 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = test::loadErrorOf(c.bytes, c.name);
        EXPECT_NE(message.find(c.claim), std::string::npos) << message;
        EXPECT_NE(message.find("at most 65535 pixels a side"), std::string::npos) << message;
    }
}

// Pictures of the newer formats open whatever their name says, as the others do.
TEST(PictureReaderDispatch, NewerFormatsAreReadByContent) {
    if (!Fixtures::get().ready()) {
        GTEST_SKIP() << "no fixtures";
    }
    for (const char* fixture : {"photo.heic", "photo.avif", "lossy.webp", "rgb8.tif"}) {
        const auto bytes = test::readBytes(Fixtures::get().path(fixture));
        const Bitmap expected = loadPictureFromMemory(bytes, fixture);
        for (const char* name : {"download.png", "photo.jpg", "scan"}) {
            SCOPED_TRACE(std::string(fixture) + " as " + name);
            EXPECT_TRUE(test::samePixels(loadPictureFromMemory(bytes, name), expected));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Png, ReadsFixture,
    ::testing::Values("grey1.png", "grey2.png", "grey4.png", "grey8.png", "grey16.png", "rgb8.png",
                      "rgb16.png", "palette1.png", "palette2.png", "palette4.png", "palette8.png",
                      "greyalpha8.png", "greyalpha16.png", "rgba8.png", "rgba16.png",
                      "rgb8_trns.png", "rgb16_trns.png", "grey8_trns.png", "grey16_trns.png",
                      "grey4_trns.png", "grey2_trns.png", "grey1_trns.png",
                      "rgb8_trns_out_of_range.png", "palette_trns_one.png", "palette_trns_half.png",
                      "palette_trns_many.png", "interlaced_rgb8.png", "interlaced_rgba8.png",
                      "interlaced_grey2.png", "interlaced_palette4.png"),
    testNameOf);

INSTANTIATE_TEST_SUITE_P(Jpeg, ReadsFixture,
                         ::testing::Values("baseline.jpg", "progressive.jpg", "grey.jpg",
                                           "cmyk.jpg", "orientation1.jpg", "orientation2.jpg",
                                           "orientation3.jpg", "orientation4.jpg",
                                           "orientation5.jpg", "orientation6.jpg",
                                           "orientation7.jpg", "orientation8.jpg", "large.jpg"),
                         testNameOf);

INSTANTIATE_TEST_SUITE_P(Bmp, ReadsFixture,
                         ::testing::Values("indexed1.bmp", "indexed4.bmp", "indexed8.bmp",
                                           "rgb16.bmp", "bitfields565.bmp", "rgb24.bmp",
                                           "rgb32.bmp", "topdown24.bmp", "rle8.bmp",
                                           "header52_bitfields32.bmp", "header56_alpha32.bmp",
                                           "header56_alphabitfields32.bmp",
                                           "header56_bitfields565.bmp", "header52_rgb24.bmp",
                                           "header56_indexed8.bmp"),
                         testNameOf);

INSTANTIATE_TEST_SUITE_P(Gif, ReadsFixture,
                         ::testing::Values("framed.gif", "interlaced.gif", "outside.gif",
                                           "pillow.gif"),
                         testNameOf);

// A code table that fills up to 4096 codes without a clear code: decoding goes on with the full
// table.
INSTANTIATE_TEST_SUITE_P(GifFullCodeTable, ReadsFixture, ::testing::Values("full_code_table.gif"),
                         testNameOf);

INSTANTIATE_TEST_SUITE_P(Heif, ReadsFixture,
                         ::testing::Values("photo.heic", "alpha.heic", "photo.avif", "alpha.avif",
                                           "rotated.avif", "deep10.avif"),
                         testNameOf);

INSTANTIATE_TEST_SUITE_P(Webp, ReadsFixture,
                         ::testing::Values("lossy.webp", "lossy_alpha.webp", "lossless_alpha.webp",
                                           "orientation6.webp", "animated.webp"),
                         testNameOf);

INSTANTIATE_TEST_SUITE_P(Tiff, ReadsFixture,
                         ::testing::Values("grey8.tif", "grey16.tif", "rgb8.tif", "rgb16.tif",
                                           "palette8.tif", "cmyk8.tif", "rgba8.tif",
                                           "rgba8_associated.tif", "rgba16.tif", "tiled.tif",
                                           "planar.tif", "orientation6.tif"),
                         testNameOf);

// make_odd_fixtures.py: uncompressed tiles of 768 bytes, small first frames on larger canvases,
// BMP alpha masks (honoured over white, or ignored when every value is 0).
INSTANTIATE_TEST_SUITE_P(OddButValid, ReadsFixture,
                         ::testing::Values("tiled16_uncompressed.tif", "onestrip-jpeg.tif",
                                           "first_frame_lossless.webp", "first_frame_lossy.webp",
                                           "first_frame_lossy_alpha.webp", "alpha_v3.bmp",
                                           "alpha_v5.bmp", "alpha_all_zero_v3.bmp"),
                         testNameOf);

}  // namespace
}  // namespace kamiro
