/*
 * Checks readPaletteFile by writing small palette files and reading them back through a path, as a
 * user would. SwatchFile builds binary swatch files block by block, while textBytes, hexLines and
 * gimpLines make text ones, the last two in sizes that reach the limit of 4096 colours or pass it
 * by one. One test compares colours and names in file order, one reads a palette out of a PNG
 * picture, and one holds each kind of damage to its exact error message. The first and last are
 * tables, so a new case is a new row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/palette_file.h"
#include "io/picture_writer.h"
#include "io_test_support.h"

namespace kamiro {
namespace {

using Colours = std::vector<std::pair<RgbValue, std::string>>;

// A swatch exchange file, block by block, all numbers big-endian.
class SwatchFile {
  public:
    SwatchFile() { bytes_ = {'A', 'S', 'E', 'F', 0, 1, 0, 0, 0, 0, 0, 0}; }

    // The model carries no length in the file, so it must be exactly four characters, hence the
    // padded "RGB ". The number of values must suit the model: three for RGB and LAB, one for
    // Gray, four for CMYK.
    SwatchFile& colour(const std::u16string& name, const std::string& model,
                       const std::vector<float>& values) {
        std::vector<std::uint8_t> body = nameBytes(name);
        body.insert(body.end(), model.begin(), model.end());
        for (const float v : values) {
            std::uint32_t bits = 0;
            // Copies the float's bit pattern, where a cast would convert its value: 1.0f gives
            // 0x3F800000, written as 3F 80 00 00.
            std::memcpy(&bits, &v, 4);
            put32(body, bits);
        }
        put16(body, 2);  // a normal swatch
        return block(0x0001, body);
    }
    SwatchFile& group(const std::u16string& name) { return block(0xC001, nameBytes(name)); }
    // An empty body still makes a block of six bytes, type and length, and still adds to the block
    // count.
    SwatchFile& groupEnd() { return block(0xC002, {}); }
    // The last block cut short by count bytes.
    SwatchFile& cut(std::size_t count) {
        // The lengths and the block count already written stay as they were, so the last block
        // claims more than is left. Count must not exceed the file's size, or the unsigned
        // subtraction wraps.
        bytes_.resize(bytes_.size() - count);
        return *this;
    }
    std::vector<std::uint8_t> bytes() const { return bytes_; }

  private:
    static void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    // The high half goes first and put16 keeps only the low 16 bits of what it gets, so 0x12345678
    // comes out as 12 34 56 78.
    static void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
        put16(b, v >> 16);
        put16(b, v & 0xFFFF);
    }
    static std::vector<std::uint8_t> nameBytes(const std::u16string& name) {
        std::vector<std::uint8_t> b;
        // The length counts UTF-16 units and includes the closing zero: "Red" gives 4 and takes 10
        // bytes in all. A character beyond the BMP counts as two units.
        put16(b, static_cast<std::uint32_t>(name.size() + 1));
        for (const char16_t c : name) {
            put16(b, c);
        }
        put16(b, 0);
        return b;
    }
    SwatchFile& block(std::uint16_t type, const std::vector<std::uint8_t>& body) {
        put16(bytes_, type);
        // The length covers the body alone, without the six bytes of type and length before it.
        put32(bytes_, static_cast<std::uint32_t>(body.size()));
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        ++blocks_;
        // The header's block count, bytes 8 to 11, is rewritten after each block, so bytes() gives
        // a consistent file at any point of the chain.
        bytes_[8] = static_cast<std::uint8_t>(blocks_ >> 24);
        bytes_[9] = static_cast<std::uint8_t>(blocks_ >> 16);
        bytes_[10] = static_cast<std::uint8_t>(blocks_ >> 8);
        bytes_[11] = static_cast<std::uint8_t>(blocks_);
        return *this;
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t blocks_ = 0;
};

std::vector<std::uint8_t> textBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string hexLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%06X\n", i * 4099 & 0xFFFFFF);
        text += line;
    }
    return text;
}

// Red and green together spell the index, so the colours are distinct: 300 gives "44 1 7" and the
// name c300. Green stays within a channel's range up to 65536 lines.
std::string gimpLines(int count) {
    std::string text = "GIMP Palette\nName: many\nColumns: 16\n#\n";
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i % 256) + " " + std::to_string(i / 256) + " 7\tc" +
                std::to_string(i) + "\n";
    }
    return text;
}

Colours coloursOf(const std::vector<PaletteFileColour>& read) {
    Colours out;
    for (const auto& c : read) {
        out.emplace_back(c.color, c.name);
    }
    return out;
}

struct GoodCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    Colours expected;  // empty: only the count is checked
    std::size_t count;
};

TEST(PaletteFile, ReadsEachKindWithItsNames) {
    // The duplicate in the GIMP case must be kept, and its last line has no line end. In the
    // swatch case the group's two blocks add no colour, so five blocks give three. A channel of
    // 0.2 becomes 51, and 0.5 is 127.5, which must round up to 128.
    const std::vector<GoodCase> cases = {
        {"GIMP palette with names of spaces and UTF-8, comments and a duplicate",
         textBytes("GIMP Palette\r\nName: Inks\r\nColumns: 4\r\n# the shelf\r\n"
                   "255   0   0\tRouge foncé\r\n  0 128 255 Deep sky blue \r\n"
                   "255 0 0\tRouge foncé\r\n\r\n10 20 30\r\n 1 2 3 墨 と 紙"),
         {{rgb(255, 0, 0), "Rouge foncé"},
          {rgb(0, 128, 255), "Deep sky blue"},
          {rgb(255, 0, 0), "Rouge foncé"},
          {rgb(10, 20, 30), ""},
          {rgb(1, 2, 3), "墨 と 紙"}},
         5},
        {"text of #RRGGBB and RRGGBB with optional names",
         textBytes("\xEF\xBB\xBF#FF8000 Safety orange\n\n00ff7f\n  #0a0B0c\tInk black  \n"),
         {{rgb(255, 128, 0), "Safety orange"},
          {rgb(0, 255, 127), ""},
          {rgb(10, 11, 12), "Ink black"}},
         3},
        {"one colour", textBytes("#123456"), {{rgb(0x12, 0x34, 0x56), ""}}, 1},
        {"swatch exchange: RGB, Lab and Gray in a group, a name beyond the BMP",
         SwatchFile()
             .group(u"Shelf")
             .colour(u"Warm red", "RGB ", {1.0f, 0.0f, 0.2f})
             .colour(u"Paper \U0001F4C4", "LAB ", {1.0f, 0.0f, 0.0f})
             .colour(u"Half grey", "Gray", {0.5f})
             .groupEnd()
             .bytes(),
         {{rgb(255, 0, 51), "Warm red"},
          {rgb(255, 255, 255), "Paper \xF0\x9F\x93\x84"},
          {rgb(128, 128, 128), "Half grey"}},
         3},
        {"256 colours as text", textBytes(hexLines(256)), {}, 256},
        {"4096 colours, the most, as a GIMP palette", textBytes(gimpLines(4096)), {}, 4096},
    };
    test::TempDir dir;
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.what);
        // One name without an extension serves all the cases, so the kind has to be told from the
        // content.
        const std::string path = dir.file("palette");
        test::writeBytes(path, c.bytes);
        const auto read = readPaletteFile(path);
        EXPECT_EQ(read.size(), c.count);
        if (!c.expected.empty()) {
            EXPECT_EQ(coloursOf(read), c.expected);
        }
    }
}

TEST(PaletteFile, ReadsThePaletteOfAPictureInTheOrderItsColoursAppear) {
    test::TempDir dir;
    Bitmap picture(3, 2);
    // Four distinct colours in six pixels. Unlike duplicates in a palette file, repeats are
    // expected once, at their first appearance.
    const RgbValue pixels[] = {rgb(9, 8, 7), rgb(1, 2, 3), rgb(9, 8, 7),
                               kWhite,       rgb(1, 2, 3), kBlack};
    for (int i = 0; i < 6; ++i) {
        storePixel(picture.row(i / 3) + 3 * (i % 3), pixels[i]);
    }
    writePngFile(picture, dir.file("inks.png"));
    EXPECT_EQ(coloursOf(readPaletteFile(dir.file("inks.png"))),
              (Colours{{rgb(9, 8, 7), ""}, {rgb(1, 2, 3), ""}, {kWhite, ""}, {kBlack, ""}}));
}

struct BadCase {
    const char* what;
    std::vector<std::uint8_t> bytes;  // none: the file is not written
    // Tells the missing file from the empty one, as both cases have no bytes.
    bool write;
    std::string reason;
};

TEST(PaletteFile, RefusesEachDamageWithOneReason) {
    test::TempDir dir;
    writePngFile(test::noisyPicture(20, 20), dir.file("photo.png"));
    // Each row carries one fault, so that the reason is unambiguous. The counts of 4097 are one
    // past the limit, and 1.5 is exact in binary, so it prints as 1.500000.
    const std::vector<BadCase> cases = {
        {"missing", {}, false, "No such file or directory"},
        {"empty", {}, true, "the file is empty"},
        {"blank lines only", textBytes("\n  \n"), true, "it holds no colours"},
        {"GIMP header only", textBytes("GIMP Palette\nName: none\n"), true, "it holds no colours"},
        {"4097 colours", textBytes(hexLines(4097)), true, "it holds more than 4096 colours"},
        {"4097 GIMP colours", textBytes(gimpLines(4097)), true, "it holds more than 4096 colours"},
        {"a channel over 255", textBytes("GIMP Palette\n1 2 3\n300 0 0 Too red\n"), true,
         "line 3: bad number \"300\" (a channel is 0 to 255)"},
        {"a missing channel", textBytes("GIMP Palette\n1 2\n"), true,
         "line 2: a colour needs three numbers (red, green, blue)"},
        {"a bad hex colour", textBytes("#FF0000\nGG0000 green?\n"), true,
         "line 2: bad number \"GG0000\" (a colour is #RRGGBB or RRGGBB)"},
        {"seven digits", textBytes("#FF00001\n"), true,
         "line 1: bad number \"#FF00001\" (a colour is #RRGGBB or RRGGBB)"},
        {"not UTF-8", textBytes("GIMP Palette\n1 2 3 caf\xE9\n"), true, "it is not UTF-8 text"},
        {"an overlong UTF-8 form", textBytes("#000000 \xC0\xAF\n"), true, "it is not UTF-8 text"},
        {"a truncated swatch block", SwatchFile().colour(u"Red", "RGB ", {1, 0, 0}).cut(3).bytes(),
         true, "block 1 is truncated"},
        {"more blocks claimed than held",
         [] {
             auto b = SwatchFile().colour(u"Red", "RGB ", {1, 0, 0}).bytes();
             // The lowest byte of the block count now claims two blocks where one follows, so the
             // reader runs out at block 2.
             b[11] = 2;
             return b;
         }(),
         true, "block 2 is truncated"},
        {"a truncated swatch header", {'A', 'S', 'E', 'F', 0, 1}, true, "its header is truncated"},
        {"a CMYK swatch",
         SwatchFile()
             .colour(u"Red", "RGB ", {1, 0, 0})
             .colour(u"Process cyan", "CMYK", {1, 0, 0, 0})
             .bytes(),
         true, "the swatch \"Process cyan\" is CMYK; only RGB, Lab and Gray swatches can be used"},
        {"an RGB channel past 1", SwatchFile().colour(u"Hot", "RGB ", {1.5f, 0, 0}).bytes(), true,
         "block 1: bad number 1.500000"},
        {"a lone surrogate in a name", SwatchFile().colour(u"\xD800x", "Gray", {0}).bytes(), true,
         "the name in block 1 is not UTF-16 text"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The label is part of the file name, so it must hold no slash and be unique: the missing
        // case must not find a file left by another row.
        const std::string path = dir.file(std::string("bad ") + c.what + ".gpl");
        if (c.write) {
            test::writeBytes(path, c.bytes);
        }
        try {
            readPaletteFile(path);
            // Reached only when nothing was thrown. The failure is recorded without stopping the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const PaletteFileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot read palette \"" + path + "\": " + c.reason);
        }
    }
    try {
        // The 400 noisy pixels written at the start hold more than 256 colours. This limit is for
        // pictures only, as a text palette may hold 4096.
        readPaletteFile(dir.file("photo.png"));
        ADD_FAILURE() << "read";
    } catch (const PaletteFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read palette \"" + dir.file("photo.png") +
                                             "\": the picture has more than 256 colours, too "
                                             "many for a palette");
    }
}

}  // namespace
}  // namespace kamiro
