/*
 * Pins down how an indexed image takes in a bitmap, what its frame and colour table then hold, and
 * how drawing turns stored indices back into colours. The usual path is to set a reduction mode,
 * assign a source, read the first frame's index bytes and table, and draw onto a 24-bit target,
 * whose untouched pixels are expected to be white. The reduction runs inside the assign, so mode
 * and bit count have to be set before it. Later tests cover source formats, size limits and
 * failures, and the last group exercises the colour table alone.
 */
#include "colour/indexed_image.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "colour/reduce_bitmap.h"
#include "pictures.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using testing::distinctColours;
using testing::noisyPicture;
using testing::picture;
using testing::pixelAt;

// Hands back the exception's text so that a test can compare the exact wording, which EXPECT_THROW
// cannot do. If nothing is thrown, the fixed text makes the comparison fail with a readable
// message. Exceptions not derived from std::exception pass through to the test framework.
template <class Fn>
std::string messageOf(Fn fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        // The text is copied into the returned string here, before the exception object and the
        // buffer behind what() go away.
        return e.what();
    }
    return "no exception";
}

// Some tests below never set the bit count or the dither mode, so they run on these defaults.
TEST(IndexedImage, NewObjectHasTheDefaults) {
    IndexedImage image;
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
    EXPECT_EQ(image.reductionMode(), ReduceNetscape);
    EXPECT_EQ(image.reductionBits(), 8);
    EXPECT_EQ(image.ditherMode(), DitherNearest);
    EXPECT_EQ(image.paintFlags(), 0x060F);
}

// A refused value must leave the old setting alone. Starting from 3 instead of the default 8 tells
// "kept" apart from "reset to the default". The values 2 and 9 lie just outside the accepted
// range.
TEST(IndexedImage, ReductionBitsAcceptsThreeToEight) {
    IndexedImage image;
    image.setReductionBits(3);
    for (int bad : {2, 9, 0, -1}) {
        EXPECT_EQ(messageOf([&] { image.setReductionBits(bad); }), "Invalid Bits Per Pixel value");
        EXPECT_THROW(image.setReductionBits(bad), EIndexedImageError);
        EXPECT_EQ(image.reductionBits(), 3);
    }
    image.setReductionBits(8);
    EXPECT_EQ(image.reductionBits(), 8);
    // Windows gray draws only four colours, yet choosing it does not touch the bit count.
    image.setReductionMode(ReduceWindowsGray);
    EXPECT_EQ(image.reductionBits(), 8);
}

// Gives each test an image already reduced to 2^3 = 8 colours, the source it came from, and the
// palette expected in its table, worked out by a separate call.
class QuantizedImage : public ::testing::Test {
  protected:
    void SetUp() override {
        image.setReductionMode(ReduceQuantize);
        image.setReductionBits(3);
        // Installed before the assign, so that an empty list afterwards proves the assign itself
        // raised no warning. The number passed along with the message is ignored.
        image.setWarningHandler(
            [this](int, const std::string& message) { warnings.push_back(message); });
        // The fixed seed 5 yields the same picture for every test of the fixture.
        source = noisyPicture(300, 200, 5);
        Bitmap copy = source.clone();
        // The count of 8 has to match the three reduction bits above. It is taken from a clone, so
        // the source reaches the assign exactly as it was generated.
        palette = quantizedBitmapPalette(copy, 8, 8, false);
        image.assign(source);
    }

    IndexedImage image;
    Bitmap source;
    LogicalPalette palette;
    std::vector<std::string> warnings;
};

TEST_F(QuantizedImage, HoldsOneFrameWithTheFullColourTable) {
    ASSERT_EQ(image.frames().size(), 1u);
    const IndexedFrame& frame = *image.frames()[0];
    EXPECT_EQ(frame.left(), 0);
    EXPECT_EQ(frame.top(), 0);
    EXPECT_EQ(frame.width(), 300);
    EXPECT_EQ(frame.height(), 200);
    EXPECT_EQ(image.width(), 300);
    EXPECT_EQ(image.height(), 200);
    EXPECT_TRUE(warnings.empty());

    const ColorMap& colours = frame.localColors();
    // The table is padded to 256 entries although eight are in use: entries 0 to 7 follow the
    // palette in order and the other 248 are black.
    ASSERT_EQ(colours.entryCount(), 256);
    for (int i = 0; i < 8; ++i) {
        const PaletteEntry& e = palette.entry(i);
        EXPECT_EQ(colours.color(i), rgb(e.red, e.green, e.blue)) << i;
    }
    for (int i = 8; i < 256; ++i) {
        EXPECT_EQ(colours.color(i), kBlack) << i;
    }
    // One byte per pixel with no padding between rows: 300 * 200 = 60,000 bytes.
    ASSERT_EQ(frame.indexData().size(), 300u * 200u);
    for (std::uint8_t index : frame.indexData()) {
        // ASSERT stops at the first bad index, where EXPECT could print thousands of failures.
        ASSERT_LT(index, 8);
    }
}

TEST_F(QuantizedImage, DrawsTheIndicesInTheirTableColours) {
    Bitmap target(300, 200, PixelFormat::pf24bit);
    image.draw(target, 0, 0);
    const std::set<RgbValue> drawn = distinctColours(target);
    // An upper bound, not an equality: an entry may go unused, or two entries may share a colour.
    EXPECT_LE(drawn.size(), 8u);
    const IndexedFrame& frame = *image.frames()[0];
    // Samples 16 rows by 43 columns, 688 pixels, instead of checking all 60,000.
    for (int y = 0; y < 200; y += 13) {
        for (int x = 0; x < 300; x += 7) {
            // Rows are stored from the top, so pixel (7, 13) sits at 13 * 300 + 7 = 3907.
            const int index = frame.indexData()[static_cast<std::size_t>(y) * 300 + x];
            ASSERT_EQ(pixelAt(target, x, y), frame.localColors().color(index));
        }
    }
}

TEST_F(QuantizedImage, DrawsAtAnOffset) {
    // Just large enough for the 300 x 200 picture moved by (10, 5). The pixel left of its first
    // column must stay white, and the first index must land at (10, 5).
    Bitmap target(310, 205, PixelFormat::pf24bit);
    image.draw(target, 10, 5);
    EXPECT_EQ(pixelAt(target, 9, 5), kWhite);
    EXPECT_EQ(pixelAt(target, 10, 5),
              image.frames()[0]->localColors().color(image.frames()[0]->indexData()[0]));
}

// The new picture is narrower and taller than the old one, so both directions are covered. The old
// frame must not count against the new size, or a warning would show up.
TEST_F(QuantizedImage, SecondAssignOfAnotherSizeReplacesTheFrame) {
    Bitmap smaller = noisyPicture(50, 400, 9);
    image.assign(smaller);
    ASSERT_EQ(image.frames().size(), 1u);
    EXPECT_EQ(image.width(), 50);
    EXPECT_EQ(image.height(), 400);
    EXPECT_EQ(image.frames()[0]->indexData().size(), 50u * 400u);
    EXPECT_TRUE(warnings.empty());
}

// The image may not end before its frame does. The frame spans columns 0 to 299, so 299 is one too
// few, while growing to 400 is allowed.
TEST_F(QuantizedImage, WidthCannotShrinkBelowAFrame) {
    EXPECT_EQ(messageOf([&] { image.setWidth(299); }),
              "Image width too small for contained frames");
    EXPECT_EQ(messageOf([&] { image.setHeight(10); }),
              "Image height too small for contained frames");
    image.setWidth(400);
    EXPECT_EQ(image.width(), 400);
}

// Messages that setWidth and setHeight throw arrive here through the warning handler instead, in
// this order, and the image grows to fit: 10 + 300 = 310 wide and 250 high.
TEST_F(QuantizedImage, GrowingAFrameOfANonEmptyImageOnlyWarns) {
    IndexedFrame& frame = *image.frames()[0];
    frame.setFrameBounds(10, 0, 300, 250);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Image width too small for contained frames",
                                                  "Image height too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
    EXPECT_EQ(image.width(), 310);
    EXPECT_EQ(image.height(), 250);
    EXPECT_EQ(frame.indexData().size(), 300u * 250u);
}

TEST_F(QuantizedImage, ResizedFrameIsRebuiltFromItsIndices) {
    IndexedFrame& frame = *image.frames()[0];
    frame.setFrameBounds(10, 0, 300, 250);
    // Changing the bounds drops the held bitmap. The draw below has to build it again from the
    // indices, as an 8-bit one.
    EXPECT_EQ(frame.heldBitmap(), nullptr);
    Bitmap target(310, 250, PixelFormat::pf24bit);
    image.draw(target, 0, 0);
    // The new index block is all zeros: entry 0 everywhere in the frame's place.
    EXPECT_EQ(pixelAt(target, 9, 0), kWhite);
    // White from the ten uncovered columns plus entry 0 make two colours, which relies on entry 0
    // not being white.
    EXPECT_EQ(distinctColours(target).size(), 2u);
    EXPECT_EQ(pixelAt(target, 10, 0), frame.localColors().color(0));
    EXPECT_EQ(pixelAt(target, 309, 249), frame.localColors().color(0));
    ASSERT_NE(frame.heldBitmap(), nullptr);
    EXPECT_EQ(frame.heldBitmap()->pixelFormat(), PixelFormat::pf8bit);
}

TEST(IndexedImageModes, MonochromeAndWindowsGrayDrawOnlyTheirColours) {
    struct Case {
        ReductionMode mode;
        std::set<RgbValue> allowed;
    };
    for (const Case& c :
         {Case{ReduceMonochrome, {kBlack, kWhite}},
          Case{ReduceWindowsGray, {kBlack, rgb(128, 128, 128), rgb(192, 192, 192), kWhite}}}) {
        IndexedImage image;
        image.setReductionMode(c.mode);
        Bitmap source = noisyPicture(80, 60, 2);
        image.assign(source);
        Bitmap target(80, 60, PixelFormat::pf24bit);
        image.draw(target, 0, 0);
        for (RgbValue colour : distinctColours(target)) {
            // Only membership is checked, so a permitted colour may be missing from the picture.
            // The message gives the mode and the colour in hex.
            EXPECT_TRUE(c.allowed.count(colour)) << int(c.mode) << " " << std::hex << colour;
        }
        const ColorMap& table = image.frames()[0]->localColors();
        ASSERT_EQ(table.entryCount(), 256);
        // White is the last used entry: index 1 for monochrome, index 3 for gray. The entries
        // after it are black padding.
        EXPECT_EQ(table.color(static_cast<int>(c.allowed.size()) - 1), kWhite);
        EXPECT_EQ(table.color(255), kBlack);
    }
}

TEST(IndexedImageSources, EightBitSourceIsCopiedUnreduced) {
    Bitmap source(5, 3, PixelFormat::pf8bit);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Every pixel gets a different value, up to 40 * 2 + 4 = 84, so a shifted row or
            // column would show.
            source.row(y)[x] = static_cast<std::uint8_t>(40 * y + x);
        }
    }
    for (int i = 0; i < 256; ++i) {
        // Table entries store blue first: entry 10 is blue 10, green 7, red 245, which is why
        // rgb(245, 7, 10) is expected below.
        source.colorTable()[i] = {static_cast<std::uint8_t>(i), 7,
                                  static_cast<std::uint8_t>(255 - i), 0};
    }
    IndexedImage image;
    image.setReductionMode(42);  // ignored for indexed sources
    image.assign(source);
    const IndexedFrame& frame = *image.frames()[0];
    EXPECT_EQ(frame.indexData()[2 * 5 + 4], 84);
    ASSERT_EQ(frame.localColors().entryCount(), 256);
    EXPECT_EQ(frame.localColors().color(10), rgb(245, 7, 10));
    EXPECT_EQ(source.pixelFormat(), PixelFormat::pf8bit);
    ASSERT_NE(frame.heldBitmap(), nullptr);
    EXPECT_EQ(frame.heldBitmap()->pixelFormat(), PixelFormat::pf8bit);
}

TEST(IndexedImageSources, OneBitSourceIsUnpackedMostSignificantBitFirst) {
    Bitmap source(10, 1, PixelFormat::pf1bit);
    source.row(0)[0] = 0b10100000;
    // Ten pixels need only the top two bits of this byte: pixel 8 is 0 and pixel 9 is 1. The table
    // keeps two entries and is not padded to 256.
    source.row(0)[1] = 0b01000000;
    source.colorTable()[1] = {255, 255, 255, 0};
    IndexedImage image;
    image.assign(source);
    const IndexedFrame& frame = *image.frames()[0];
    EXPECT_EQ(frame.indexData(), (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(frame.localColors().entryCount(), 2);
}

// An empty source still produces a frame, so code that reads the first frame has one to read.
// Drawing it leaves the target white.
TEST(IndexedImageSources, EmptySourceLeavesOneEmptyFrame) {
    IndexedImage image;
    Bitmap empty;
    image.assign(empty);
    ASSERT_EQ(image.frames().size(), 1u);
    EXPECT_TRUE(image.frames()[0]->empty());
    EXPECT_EQ(image.width(), 0);
    Bitmap target(2, 2, PixelFormat::pf24bit);
    image.draw(target, 0, 0);
    EXPECT_EQ(distinctColours(target), std::set<RgbValue>{kWhite});
}

TEST(IndexedImageSources, ReduceNoneCollectsColoursInOrderOfFirstAppearance) {
    IndexedImage image;
    image.setReductionMode(ReduceNone);
    const RgbValue a = rgb(1, 2, 3), b = rgb(9, 9, 9), c = rgb(200, 0, 0);
    // The first pixel is b, so b gets entry 0, a gets 1 and c gets 2, whatever order they are
    // declared in. Read row by row, the indices are 0 1 0, then 2 1 2.
    Bitmap source = picture({{b, a, b}, {c, a, c}});
    image.assign(source);
    const IndexedFrame& frame = *image.frames()[0];
    ASSERT_EQ(frame.localColors().entryCount(), 3);
    EXPECT_EQ(frame.localColors().color(0), b);
    EXPECT_EQ(frame.localColors().color(2), c);
    EXPECT_EQ(frame.indexData(), (std::vector<std::uint8_t>{0, 1, 0, 2, 1, 2}));
    Bitmap target(3, 2, PixelFormat::pf24bit);
    image.draw(target, 0, 0);
    EXPECT_EQ(pixelAt(target, 0, 1), c);
}

TEST(IndexedImageSources, ReduceNoneOverflowsAtTheTwoHundredFiftySeventhColour) {
    IndexedImage image;
    image.setReductionMode(ReduceNone);
    Bitmap source(257, 1, PixelFormat::pf24bit);
    for (int x = 0; x < 257; ++x) {
        // The values 0 to 256 are 257 distinct colours, one more than a table can hold.
        storePixel(source.row(0) + 3 * x, static_cast<RgbValue>(x));
    }
    EXPECT_EQ(messageOf([&] { image.assign(source); }), "Color table overflow");
    // A failed assign leaves no half-filled frame behind, and the same image can be assigned
    // again. Cutting the last column leaves exactly 256 colours, which fit.
    EXPECT_TRUE(image.empty());
    source.setWidth(256);
    image.assign(source);
    EXPECT_EQ(image.frames()[0]->localColors().entryCount(), 256);
}

TEST(IndexedImageSources, UnknownModeFailsReadingTheEmptyResult) {
    IndexedImage image;
    // The setter accepts the unknown mode. Only the assign fails, and with
    // EInvalidGraphicOperation, not EIndexedImageError.
    image.setReductionMode(10);
    Bitmap source(4, 4, PixelFormat::pf24bit);
    EXPECT_THROW(image.assign(source), EInvalidGraphicOperation);
    EXPECT_EQ(messageOf([&] { image.assign(source); }), "Scan line index out of range");
    EXPECT_TRUE(image.empty());
    Bitmap target(4, 4, PixelFormat::pf24bit);
    image.draw(target, 0, 0);  // draws nothing, raises nothing
}

TEST(IndexedImageSources, SixteenBitDimensionsAreTheLimit) {
    IndexedImage image;
    image.setReductionMode(ReduceMonochrome);
    // 65536 is one more than 16 bits can hold. Width and height are each tried alone, then 65535
    // is shown to pass.
    Bitmap wide(65536, 1, PixelFormat::pf24bit);
    EXPECT_EQ(messageOf([&] { image.assign(wide); }), "Image dimensions exceed 65535 pixels");
    EXPECT_THROW(image.assign(wide), EIndexedImageError);
    EXPECT_TRUE(image.empty());
    Bitmap tall(1, 65536, PixelFormat::pf24bit);
    EXPECT_THROW(image.assign(tall), EIndexedImageError);

    wide.setWidth(65535);
    image.assign(wide);
    EXPECT_EQ(image.width(), 65535);
    EXPECT_EQ(image.height(), 1);
}

TEST(ColorMap, CapacityGrowsInSteps) {
    struct Case {
        int ask;
        int capacity;
    };
    // These cases fit a capacity of 16 for small requests, then multiples of 32: 33 gives 64, not
    // 48, and 200 gives 224. A request for 300 is capped at 256 without an exception.
    for (const Case& c : {Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{33, 64}, Case{200, 224},
                          Case{256, 256}, Case{300, 256}}) {
        ColorMap map;
        map.ensureCapacity(c.ask);
        EXPECT_EQ(map.entryCapacity(), c.capacity) << c.ask;
    }
    ColorMap map;
    map.ensureCapacity(40);
    map.ensureCapacity(10);  // never shrinks
    EXPECT_EQ(map.entryCapacity(), 64);
}

TEST(ColorMap, AppendingPastTwoHundredFiftySixOverflows) {
    ColorMap map;
    for (int i = 0; i < 256; ++i) {
        // The append returns the index of the new entry.
        ASSERT_EQ(map.appendColor(static_cast<RgbValue>(i)), i);
    }
    EXPECT_EQ(map.entryCapacity(), 256);
    // Unlike a too large capacity request, one append too many throws, and the count stays at 256.
    EXPECT_EQ(messageOf([&] { map.appendColor(kWhite); }), "Color table overflow");
    EXPECT_EQ(map.entryCount(), 256);
}

TEST(ColorMap, FindColorPrefersHighestUnlessUsageOrdered) {
    ColorMap map;
    map.appendColor(kWhite);
    map.appendColor(kBlack);
    map.appendColor(kWhite);
    // White sits at entries 0 and 2. The plain search returns the higher one, the usage-ordered
    // search the lower, and an absent colour gives -1.
    EXPECT_EQ(map.findColor(kWhite), 2);
    EXPECT_EQ(map.findColor(rgb(1, 1, 1)), -1);
    map.setUsageOrdered(true);
    EXPECT_EQ(map.findColor(kWhite), 0);
    // Appending clears the usage-ordered mark, so later searches prefer the highest entry again.
    map.appendColor(kBlack);
    EXPECT_FALSE(map.usageOrdered());
}

TEST(ColorMap, LoadsFromPaletteAndMakesOneBack) {
    ColorMap map;
    const LogicalPalette palette({{1, 2, 3, 0}, {4, 5, 6, 0}});
    map.loadFromPalette(&palette);
    EXPECT_EQ(map.entryCount(), 2);
    EXPECT_EQ(map.entryCapacity(), 16);
    const auto made = map.makePalette();
    ASSERT_TRUE(made.has_value());
    // The fourth byte comes out as 4 although 0 was loaded: it is set when the palette is made,
    // not carried over.
    EXPECT_EQ(made->entry(1), (PaletteEntry{4, 5, 6, 4}));
    // A null palette empties the map, and an empty map makes no palette at all.
    map.loadFromPalette(nullptr);
    EXPECT_EQ(map.entryCount(), 0);
    EXPECT_FALSE(map.makePalette().has_value());
}

}  // namespace
}  // namespace kamiro
