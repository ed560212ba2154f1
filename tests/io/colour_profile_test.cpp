// Colour-managed input, over the pictures make_profile_fixtures.py writes: one per format and
// kind of colour statement. Tagged pictures match Little CMS's own conversion of their untagged
// twin's pixels within one level; sRGB ones, said in any way, keep the twin's bytes; bad profiles
// give one warning and the twin's bytes.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "io/io_test_support.h"
#include "io/picture_reader.h"

namespace kamiro {
namespace {

// The folder comes from a macro that must expand to a string literal when the tests are built.
std::string fixture(const std::string& name) {
    return std::string(KAMIRO_IO_FIXTURE_DIR) + "/profiles/" + name;
}

// Puts the suffix before the extension: "a.png" with ".plain" becomes "a.plain.png". The name must
// contain a dot, as substr throws when asked to start at npos.
std::string withSuffix(const std::string& name, const std::string& suffix) {
    const std::size_t dot = name.rfind('.');
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// Cuts at the last dot only, so "a.plain.png" gives "a.plain"; a name without a dot comes back
// whole.
std::string stem(const std::string& name) {
    return name.substr(0, name.rfind('.'));
}

// The kind decides which test takes the picture: "same" and "ignored" have a test each, and other
// kinds are compared with a reference chosen by kind.
struct Case {
    std::string file;
    std::string kind;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    std::ifstream in(fixture("cases.txt"));
    Case c;
    // Reads pairs split by white space, so neither part may contain a space. A file that can't be
    // opened gives an empty list, not an error.
    while (in >> c.file >> c.kind) {
        all.push_back(c);
    }
    return all;
}

// The warning lines of the reads made while it lives.
class HeardWarnings {
  public:
    HeardWarnings() {
        // The listener holds this object's address, which is why the class can't be copied and why
        // the destructor must remove it. Removal sets no listener instead of restoring an earlier
        // one, so two of these shouldn't be nested.
        setReadWarningListener([this](const std::string& line) { lines.push_back(line); });
    }
    ~HeardWarnings() { setReadWarningListener(nullptr); }
    HeardWarnings(const HeardWarnings&) = delete;
    HeardWarnings& operator=(const HeardWarnings&) = delete;
    std::vector<std::string> lines;
};

// Little CMS profile handles are plain void pointers, so the deleter gives them an owner;
// unique_ptr doesn't call it for null.
struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

// The reference: Little CMS from the profile to sRGB, relative colorimetric with black-point
// compensation, over the twin's 24-bit rows (their grey values, for a grey profile).
Bitmap converted(const Bitmap& plain, void* profile) {
    const Profile srgb(cmsCreate_sRGBProfile());
    const bool grey = cmsGetColorSpace(profile) == cmsSigGrayData;
    cmsHTRANSFORM transform =
        cmsCreateTransform(profile, grey ? TYPE_GRAY_8 : TYPE_BGR_8, srgb.get(), TYPE_BGR_8,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    // A fatal assertion can't be used in a function that returns a value, so the failure is
    // recorded and the null checks below keep the rest from using the missing transform.
    EXPECT_NE(transform, nullptr);
    Bitmap out = plain.clone();
    std::vector<std::uint8_t> greys(static_cast<std::size_t>(out.width()));
    for (int y = 0; transform != nullptr && y < out.height(); ++y) {
        for (int x = 0; grey && x < out.width(); ++x) {
            // In a grey picture the three bytes of a pixel are equal, so the first one is enough.
            greys[static_cast<std::size_t>(x)] = plain.row(y)[3 * x];
        }
        // One row at a time, because rows may be padded; the count is in pixels, not bytes.
        cmsDoTransform(transform, grey ? greys.data() : plain.row(y), out.row(y),
                       static_cast<cmsUInt32Number>(out.width()));
    }
    if (transform != nullptr) {
        cmsDeleteTransform(transform);
    }
    return out;
}

// Builds an RGB profile from D65 white, the given primaries and one curve shared by the three
// channels. It takes over the curve and frees it once, after the profile has stored its own copy.
Profile statedSpace(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile p(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(curve);
    return p;
}

// The profile the case's picture is checked against.
Profile referenceProfile(const Case& c) {
    if (c.kind == "chrm-gama" || c.kind == "deep-chrm-gama") {  // Adobe RGB's, gamma 1/0.45455
        // 1 / 0.45455 is about 2.2, the decoding gamma for a file that states the encoding one.
        return statedSpace({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                           cmsBuildGamma(nullptr, 1 / 0.45455));
    }
    if (c.kind == "nclx-p3") {  // Display P3: its primaries, sRGB's curve
        // The order is that of parametric type 4: g, a, b, c, d. From d = 0.04045 up the value is
        // (a * x + b) to the power g, and below it c * x; at x = 1, a + b is 1, so white stays
        // white.
        const cmsFloat64Number srgb[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        return statedSpace({{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}},
                           cmsBuildParametricToneCurve(nullptr, 4, srgb));
    }
    // The profile lies beside the picture under the same stem, "a.png" with "a.icc". A file that
    // can't be opened gives null, which the caller checks before use.
    return Profile(cmsOpenProfileFromFile(fixture(stem(c.file) + ".icc").c_str(), "r"));
}

// The reference for sixteen-bit samples: NAME.samples (big-endian red, green, blue) through the
// profile, as sixteen-bit samples.
Bitmap convertedSamples(const std::string& file, void* profile, int width, int height) {
    const std::vector<std::uint8_t> samples = test::readBytes(fixture(stem(file) + ".samples"));
    // Three channels of two bytes make six bytes a pixel, so a 4 by 2 picture needs 48.
    EXPECT_EQ(samples.size(), 6u * static_cast<std::size_t>(width) * height);
    const bool grey = cmsGetColorSpace(profile) == cmsSigGrayData;
    // Grey samples are stored as three channels as well: this format reads the first and skips two
    // extra ones, which keeps the step at six bytes. The endian flag swaps the bytes of each
    // sample.
    const cmsUInt32Number greyFormat =
        COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(2) | EXTRA_SH(2) | ENDIAN16_SH(1);
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(profile, grey ? greyFormat : TYPE_RGB_16_SE, srgb.get(), TYPE_BGR_8,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    EXPECT_NE(transform, nullptr);
    Bitmap out(width, height);
    // The size is tested again because the expectation above doesn't stop the function, and a
    // short file would be read past its end.
    for (int y = 0; transform != nullptr && samples.size() == 6u * width * height && y < height;
         ++y) {
        cmsDoTransform(transform, samples.data() + 6 * static_cast<std::size_t>(width) * y,
                       out.row(y), static_cast<cmsUInt32Number>(width));
    }
    if (transform != nullptr) {
        cmsDeleteTransform(transform);
    }
    return out;
}

// The widest gap between two bytes at the same place. Pictures of unequal width skip the loop and
// return 0, so the recorded size failure, not the result, tells them apart.
int largestDifference(const Bitmap& a, const Bitmap& b) {
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    int largest = 0;
    for (int y = 0; y < a.height() && a.width() == b.width(); ++y) {
        const std::span<const std::uint8_t> ra = a.rowSpan(y);
        const std::span<const std::uint8_t> rb = b.rowSpan(y);
        for (std::size_t i = 0; i < ra.size(); ++i) {
            // Widened to int so that the difference can go below zero before its absolute value is
            // taken.
            largest = std::max(largest, std::abs(int{ra[i]} - int{rb[i]}));
        }
    }
    return largest;
}

// Compares the whole pixel storage, so a single changed byte in any row is enough for false.
bool sameBytes(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.pixels(), a.pixels() + a.byteSize(), b.pixels(), b.pixels() + b.byteSize());
}

class ColourProfiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the generated list the tests are skipped, not failed; a skip in SetUp also keeps
        // the test body from running.
        if (!std::filesystem::exists(fixture("cases.txt"))) {
            GTEST_SKIP() << "no colour profile fixtures";
        }
    }
};

TEST_F(ColourProfiles, TaggedPicturesMatchLittleCmsWithinOneLevel) {
    int checked = 0;
    for (const Case& c : cases()) {
        if (c.kind == "same" || c.kind == "ignored") {
            continue;
        }
        SCOPED_TRACE(c.file);
        HeardWarnings heard;
        const Bitmap tagged = loadPicture(fixture(c.file));
        // The message is evaluated only when the check fails, so front() isn't called on an empty
        // list.
        EXPECT_TRUE(heard.lines.empty()) << heard.lines.front();
        Bitmap expected;
        // The reference is a ready-made picture here, because converted() can feed only grey or
        // blue-green-red rows to a transform.
        if (c.kind == "cmyk") {
            expected = loadPicture(fixture(stem(c.file) + ".ref.tif"));
        } else if (c.kind.starts_with("deep")) {
            // Built from the sixteen-bit samples instead of the twin's 24-bit rows, which have
            // already lost the low bits. The loaded picture supplies the size.
            const Profile profile = referenceProfile(c);
            ASSERT_NE(profile, nullptr);
            expected = convertedSamples(c.file, profile.get(), tagged.width(), tagged.height());
        } else {
            const Profile profile = referenceProfile(c);
            ASSERT_NE(profile, nullptr);
            expected = converted(loadPicture(fixture(withSuffix(c.file, ".plain"))), profile.get());
        }
        EXPECT_LE(largestDifference(tagged, expected), 1);
        // The conversion is no accident of rounding: the picture did change.
        EXPECT_GT(largestDifference(tagged, loadPicture(fixture(withSuffix(c.file, ".plain")))), 4);
        ++checked;
    }
    // Keeps the test from passing on a list that has no case of these kinds.
    EXPECT_GT(checked, 0);
}

TEST_F(ColourProfiles, SrgbHoweverSaidKeepsTheUntaggedBytes) {
    for (const Case& c : cases()) {
        if (c.kind != "same") {
            continue;
        }
        SCOPED_TRACE(c.file);
        HeardWarnings heard;
        // The listener is fresh for each picture, so a warning is charged to the file named in the
        // trace.
        const Bitmap tagged = loadPicture(fixture(c.file));
        EXPECT_TRUE(heard.lines.empty());
        // Equality to the byte, where the tagged pictures may be one level off: going through a
        // conversion from sRGB to sRGB could already change a value by rounding.
        EXPECT_TRUE(sameBytes(tagged, loadPicture(fixture(withSuffix(c.file, ".plain")))));
    }
}

TEST_F(ColourProfiles, BadProfilesWarnOnceAndReadAsSrgb) {
    for (const Case& c : cases()) {
        if (c.kind != "ignored") {
            continue;
        }
        SCOPED_TRACE(c.file);
        HeardWarnings heard;
        const std::string path = fixture(c.file);
        const Bitmap tagged = loadPicture(path);
        // Fatal, since the lines below read the first warning, which must exist.
        ASSERT_EQ(heard.lines.size(), 1u);
        const std::string opening = "\"" + path + "\": colour profile ignored (";
        // rfind from position 0 can match only at the start, so this tests the opening of the
        // line. The reason between the brackets is left free to vary.
        EXPECT_EQ(heard.lines[0].rfind(opening, 0), 0u) << heard.lines[0];
        EXPECT_EQ(heard.lines[0].back(), ')');
        EXPECT_TRUE(sameBytes(tagged, loadPicture(fixture(withSuffix(c.file, ".plain")))));
    }
}

}  // namespace
}  // namespace kamiro
