// The indexed PNG: for every number of colours a palette holds, libpng decodes it to exactly the
// pixels (and transparency) of the truecolour PNG, with the fewest bits per index and a palette of
// just the colours used; more colours give a smaller truecolour PNG of the same pixels.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <optional>
#include <set>

#include "io/picture_writer.h"
#include "io_test_support.h"
#include "platform/errors.h"

namespace kamiro {
namespace {

using test::be32;

// A colour that colourNumber gives to no i below 768 (its blue is i / 256).
constexpr RgbValue kAbsentColour = rgb(1, 2, 3);

// Colour i of a picture's colours, all different for i < 65536.
RgbValue colourNumber(int i) {
    return rgb(static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i >> 8 ^ i * 11),
               static_cast<std::uint8_t>(i >> 8));
}

// Every one of the colours appears, in a pattern that is not a plain repetition of the rows.
Bitmap pictureOf(int colours, int width, int height) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            storePixel(b.row(y) + 3 * x, colourNumber((x + y * width + y / 3) % colours));
        }
    }
    return b;
}

// Rows repeated in bands, as a mosaic makes them.
Bitmap bandedPicture(int colours, int width, int height, int band) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            storePixel(b.row(y) + 3 * x, colourNumber((x / band + y / band * 5) % colours));
        }
    }
    return b;
}

// Colours that change down the picture: row y has three of them, from number y * 11 / height on.
Bitmap descendingColours(int width, int height) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            storePixel(b.row(y) + 3 * x, colourNumber((x + y) / 50 % 3 + y * 11 / height));
        }
    }
    return b;
}

// Long runs in the top two thirds, short ones below, so that the busiest pieces lie together at
// the bottom rather than spread over the picture.
Bitmap busyBelow(int colours, int width, int height) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        const bool busy = y >= height * 2 / 3;
        for (int x = 0; x < width; ++x) {
            const int n = busy ? x / 3 + y : x / 200 + y / 50;
            storePixel(b.row(y) + 3 * x, colourNumber(n % colours));
        }
    }
    return b;
}

std::vector<std::uint8_t> decodeRgba(const std::vector<std::uint8_t>& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()))
        << image.message;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    return pixels;
}

// The data of the first chunk of that type; nothing when there is none.
std::optional<std::vector<std::uint8_t>> chunk(const std::vector<std::uint8_t>& file,
                                               const std::string& type) {
    for (std::size_t at = 8; at + 12 <= file.size(); at += 12 + be32(file, at)) {
        if (std::string(file.begin() + at + 4, file.begin() + at + 8) == type) {
            return std::vector<std::uint8_t>(file.begin() + at + 8,
                                             file.begin() + at + 8 + be32(file, at));
        }
    }
    return std::nullopt;
}

// Every chunk's CRC holds and the last chunk, IEND, ends the file (libpng's simplified reader
// stops before IEND).
void expectSoundChunks(const std::vector<std::uint8_t>& file) {
    std::size_t at = 8;
    std::string type;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = be32(file, at);
        ASSERT_LE(at + 12 + length, file.size());
        type.assign(file.begin() + at + 4, file.begin() + at + 8);
        EXPECT_EQ(crc32(0L, file.data() + at + 4, 4 + length), be32(file, at + 8 + length)) << type;
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(type, "IEND");
}

// The filter type of each row of a truecolour PNG of that width, from its inflated IDAT data.
std::set<int> filterTypes(const std::vector<std::uint8_t>& file, int width, int height) {
    std::vector<std::uint8_t> stream;
    for (std::size_t at = 8; at + 12 <= file.size(); at += 12 + be32(file, at)) {
        if (std::string(file.begin() + at + 4, file.begin() + at + 8) == "IDAT") {
            stream.insert(stream.end(), file.begin() + at + 8,
                          file.begin() + at + 8 + be32(file, at));
        }
    }
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(width);
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(height));
    uLongf size = rows.size();
    EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(size, rows.size());
    std::set<int> types;
    for (std::size_t at = 0; at < rows.size(); at += rowBytes) {
        types.insert(rows[at]);
    }
    return types;
}

// Bands of rows that each of the five filters turns into zeros but for a few bytes: noise (none
// does), flat rows (Sub), rows repeating the one above (Up), each byte the mean of the ones left
// of and above it (Average) and a plane (Paeth).
Bitmap everyFilterPicture(int width, int height) {
    Bitmap b = test::noisyPicture(width, height);
    const std::size_t bytes = b.rowBytes();
    for (int y = 1; y < height; ++y) {
        std::uint8_t* row = b.row(y);
        const std::uint8_t* above = b.row(y - 1);
        const int band = y / 6 % 5;
        for (std::size_t i = 0; i < 3u * static_cast<std::size_t>(width) && i < bytes; ++i) {
            const std::size_t x = i / 3;
            switch (band) {
                case 1:
                    row[i] = static_cast<std::uint8_t>(y * 7 + i % 3 * 50);
                    break;
                case 2:
                    row[i] = above[i];
                    break;
                case 3:
                    row[i] =
                        i < 3 ? row[i] : static_cast<std::uint8_t>((row[i - 3] + above[i]) / 2);
                    break;
                case 4:
                    row[i] = static_cast<std::uint8_t>(x * 3 + static_cast<std::size_t>(y) * 5 +
                                                       i % 3 * 40);
                    break;
                default:
                    break;
            }
        }
    }
    return b;
}

struct IndexedCase {
    const char* name;
    Bitmap picture;
    int colours;  // 0: more than a palette holds
    int bitDepth;
    std::optional<RgbValue> mark;
};

std::vector<IndexedCase> indexedCases() {
    std::vector<IndexedCase> cases;
    for (const auto& [colours, bitDepth] : std::vector<std::pair<int, int>>{
             {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {100, 8}, {256, 8}}) {
        cases.push_back({"colours", pictureOf(colours, 37, 23), colours, bitDepth, {}});
    }
    cases.push_back({"one column", pictureOf(3, 1, 9), 3, 2, {}});
    cases.push_back({"long repeated rows", bandedPicture(20, 700, 40, 8), 20, 8, {}});
    cases.push_back({"long repeated 1-bit rows", bandedPicture(2, 5000, 30, 7), 2, 1, {}});
    cases.push_back({"mark on a later colour", pictureOf(17, 37, 23), 17, 8, colourNumber(9)});
    cases.push_back({"mark on the only colour", pictureOf(1, 5, 5), 1, 1, colourNumber(0)});
    cases.push_back({"mark on no colour", pictureOf(5, 37, 23), 5, 4, kAbsentColour});
    cases.push_back({"257 colours", pictureOf(257, 37, 23), 0, 8, {}});
    cases.push_back({"a gradient", test::gradientPicture(300, 200), 0, 8, colourNumber(0)});
    return cases;
}

TEST(IndexedPng, DecodesToTheTruecolourPixelsWithTheFewestBitsAndExactPalette) {
    for (IndexedCase& c : indexedCases()) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.colours) + " colours");
        if (c.mark) {
            c.picture.setTransparent(true, *c.mark);
        }
        const std::vector<std::uint8_t> truecolour = encodePng(c.picture);
        const EncodedPng indexed = encodeIndexedPng(c.picture);
        EXPECT_EQ(decodeRgba(indexed.bytes), decodeRgba(truecolour));
        if (c.colours == 0) {
            EXPECT_FALSE(indexed.indexed);
            expectSoundChunks(indexed.bytes);
            EXPECT_EQ(chunk(indexed.bytes, "IHDR")->at(9), 2);
            EXPECT_EQ(chunk(indexed.bytes, "tRNS").has_value(), c.mark.has_value());
            continue;
        }
        EXPECT_TRUE(indexed.indexed);
        expectSoundChunks(indexed.bytes);
        const std::vector<std::uint8_t> ihdr = *chunk(indexed.bytes, "IHDR");
        EXPECT_EQ(ihdr[8], c.bitDepth);
        EXPECT_EQ(ihdr[9], 3);
        const std::vector<std::uint8_t> plte = *chunk(indexed.bytes, "PLTE");
        EXPECT_EQ(plte.size(), 3u * static_cast<std::size_t>(c.colours));
        const auto trns = chunk(indexed.bytes, "tRNS");
        const bool markUsed = c.mark && *c.mark != kAbsentColour;
        ASSERT_EQ(trns.has_value(), markUsed);
        if (markUsed) {
            // One entry: the marked colour leads the palette.
            EXPECT_EQ(*trns, std::vector<std::uint8_t>{0});
            EXPECT_EQ(rgb(plte[0], plte[1], plte[2]), *c.mark);
        }
    }
}

// Pictures with more than 2 MiB of rows are deflated in several pieces (above 4 MiB of rows, the
// busiest ones at a finer level, chosen by the runs counted in several bands along with the
// colours); none of it may change a byte of the file, and a piece that starts inside a band of
// repeated rows still finds the row above it.
TEST(IndexedPng, LargePicturesComeOutTheSameOnAnyNumberOfCores) {
    struct Case {
        const char* name;
        Bitmap picture;
        int bitDepth;
    };
    const Case cases[] = {
        {"8-bit, repeated rows across the pieces' seams", bandedPicture(40, 1200, 1800, 7), 8},
        {"4-bit, colours first seen far down", descendingColours(2600, 1700), 4},
        {"8-bit, pieces at two levels", bandedPicture(40, 2100, 2100, 9), 8},
        {"8-bit, the finer pieces together at the bottom", busyBelow(40, 2100, 2100), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> truecolour = decodeRgba(encodePng(c.picture));
        std::vector<std::uint8_t> first;
        for (const int workers : {1, 2, 3}) {
            const test::RowBandWorkers bands(workers);
            const EncodedPng indexed = encodeIndexedPng(c.picture);
            ASSERT_TRUE(indexed.indexed);
            EXPECT_EQ(chunk(indexed.bytes, "IHDR")->at(8), c.bitDepth);
            if (first.empty()) {
                first = indexed.bytes;
                expectSoundChunks(indexed.bytes);
                EXPECT_EQ(decodeRgba(indexed.bytes), truecolour);
            }
            EXPECT_EQ(indexed.bytes, first) << workers << " workers";
        }
    }
}

// Too many colours for a palette: a truecolour PNG with each row's own filter, deflated in
// pieces at a level by the rows' size (above 8 MiB, the busiest pieces at a finer one). It
// decodes to the default PNG's pixels in fewer bytes, and no number of cores changes a byte.
TEST(IndexedPng, ManyColoursGiveASmallerTruecolourPngTheSameOnAnyNumberOfCores) {
    struct Case {
        const char* name;
        Bitmap picture;
        std::optional<RgbValue> mark;
    };
    const Case cases[] = {
        {"every filter, one piece", everyFilterPicture(150, 200), {}},
        {"every filter, marked, a few pieces", everyFilterPicture(700, 1100), colourNumber(3)},
        {"a gradient, pieces at two levels", test::gradientPicture(2000, 1600), {}},
        {"noise, pieces at two levels", test::noisyPicture(1900, 1700), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap picture = c.picture.clone();
        if (c.mark) {
            picture.setTransparent(true, *c.mark);
        }
        const std::vector<std::uint8_t> truecolour = encodePng(picture);
        std::vector<std::uint8_t> first;
        for (const int workers : {1, 2, 3}) {
            const test::RowBandWorkers bands(workers);
            const EncodedPng small = encodeIndexedPng(picture);
            ASSERT_FALSE(small.indexed);
            if (first.empty()) {
                first = small.bytes;
                expectSoundChunks(small.bytes);
                EXPECT_EQ(decodeRgba(small.bytes), decodeRgba(truecolour));
                EXPECT_LE(small.bytes.size(), truecolour.size());
                EXPECT_EQ(chunk(small.bytes, "tRNS").has_value(), c.mark.has_value());
            }
            EXPECT_EQ(small.bytes, first) << workers << " workers";
        }
        if (std::string(c.name).starts_with("every filter")) {
            EXPECT_EQ(filterTypes(first, picture.width(), picture.height()),
                      (std::set<int>{0, 1, 2, 3, 4}));
        }
    }
}

TEST(IndexedPng, PicturesOfOtherPixelFormatsAreIndexedFromTheir24BitPixels) {
    Bitmap picture = pictureOf(6, 20, 10);
    const std::vector<std::uint8_t> truecolour = encodePng(picture);
    picture.setPixelFormat(PixelFormat::pf32bit);
    const EncodedPng indexed = encodeIndexedPng(picture);
    EXPECT_TRUE(indexed.indexed);
    EXPECT_EQ(decodeRgba(indexed.bytes), decodeRgba(truecolour));
}

TEST(IndexedPng, EmptyPictureIsRefusedAsByTheTruecolourWriter) {
    try {
        encodeIndexedPng(Bitmap(0, 4));
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Invalid image dimensions");
    }
}

TEST(IndexedPng, FileSaysWhichKindItIs) {
    test::TempDir folder;
    const std::string path = folder.file("out.png");
    EXPECT_TRUE(writePictureFile(pictureOf(40, 30, 20), path, SaveFormat::IndexedPng));
    EXPECT_EQ(test::readBytes(path), encodeIndexedPng(pictureOf(40, 30, 20)).bytes);
    const Bitmap many = pictureOf(300, 30, 20);
    EXPECT_FALSE(writePictureFile(many, path, SaveFormat::IndexedPng));
    EXPECT_EQ(test::readBytes(path), encodeIndexedPng(many).bytes);
    EXPECT_TRUE(writePictureFile(many, path, SaveFormat::Png));
}

}  // namespace
}  // namespace kamiro
