// The tRNS chunk of a poster made from a small PNG with transparency: read, posterized as the
// command line and the window do, written as PNG.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "pipeline/run.h"

namespace kamiro {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 12;

void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) {
        b.push_back(static_cast<std::uint8_t>(v >> s));
    }
}

void putChunk(Bytes& file, const char* type, const Bytes& data) {
    put32(file, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    put32(file, static_cast<std::uint32_t>(
                    crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
}

// Each sample of a row at the file's depth, packed as PNG packs them.
Bytes packRow(const std::vector<unsigned>& samples, int depth) {
    Bytes row{0};  // filter type None
    if (depth == 16) {
        for (unsigned v : samples) {
            row.push_back(static_cast<std::uint8_t>(v >> 8));
            row.push_back(static_cast<std::uint8_t>(v));
        }
        return row;
    }
    const int perByte = 8 / depth;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(perByte)) {
        unsigned byte = 0;
        for (int j = 0; j < perByte; ++j) {
            const std::size_t k = i + static_cast<std::size_t>(j);
            byte |= (k < samples.size() ? samples[k] : 0u) << (8 - depth * (j + 1));
        }
        row.push_back(static_cast<std::uint8_t>(byte));
    }
    return row;
}

struct PngRecipe {
    int depth;
    int colorType;  // 0 grey, 2 truecolour, 3 palette
    Bytes palette;  // PLTE bytes
    Bytes trns;
    // Sample value at (x, y, channel).
    unsigned (*sample)(int x, int y, int channel);
};

Bytes makePng(const PngRecipe& recipe) {
    const int channels = recipe.colorType == 2 ? 3 : 1;
    Bytes raw;
    for (int y = 0; y < kSide; ++y) {
        std::vector<unsigned> samples;
        for (int x = 0; x < kSide; ++x) {
            for (int c = 0; c < channels; ++c) {
                samples.push_back(recipe.sample(x, y, c));
            }
        }
        const Bytes row = packRow(samples, recipe.depth);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);

    Bytes file{137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    put32(ihdr, kSide);
    put32(ihdr, kSide);
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(recipe.depth),
                             static_cast<std::uint8_t>(recipe.colorType), 0, 0, 0});
    putChunk(file, "IHDR", ihdr);
    if (!recipe.palette.empty()) {
        putChunk(file, "PLTE", recipe.palette);
    }
    putChunk(file, "tRNS", recipe.trns);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    return file;
}

// The tRNS data of a PNG file, or nothing.
std::optional<Bytes> trnsOf(const Bytes& png) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length =
            (std::uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        if (std::memcmp(png.data() + at + 4, "tRNS", 4) == 0) {
            return Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    return std::nullopt;
}

// The poster as the command line makes it: the view is the loaded picture itself.
Bytes posterOf(const Bytes& file, RunSettings settings) {
    RunObserver quiet;
    return encodePng(
        posterizeRows(loadPictureFromMemory(file, "mark.png"), std::nullopt, settings, quiet)
            .take());
}

// Four colours in quadrants, so that the poster keeps each of them.
unsigned quadrant(int x, int y) {
    return (x < kSide / 2 ? 0u : 1u) + (y < kSide / 2 ? 0u : 2u);
}

// The tRNS data the poster's writer makes of an 8-bit colour.
Bytes trnsOfColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {0, r, 0, g, 0, b};
}

struct MarkCase {
    const char* name;
    PngRecipe png;
    bool outlines;
    std::optional<Bytes> expected;
};

const Bytes kPalette{200, 30, 30, 30, 200, 30, 30, 30, 200, 240, 240, 40};

RunSettings settingsWith(bool outlines) {
    RunSettings s;
    s.noOutline = !outlines;
    return s;
}

TEST(TransparencyMark, PosterTrnsFollowsTheFullyTransparentColourInThePixelsSampleSpace) {
    const std::vector<MarkCase> cases = {
        {"palette with one half-transparent entry: real alpha, no mark",
         {8, 3, kPalette, {255, 128}, [](int x, int y, int) { return quadrant(x, y); }},
         true,
         std::nullopt},
        {"palette with one fully transparent entry: its colour",
         {8, 3, kPalette, {255, 0}, [](int x, int y, int) { return quadrant(x, y); }},
         true,
         trnsOfColor(30, 200, 30)},
        {"16-bit truecolour: the high bytes, as the pixels",
         {16,
          2,
          {},
          {0x30, 0xFE, 0x60, 0x01, 0x90, 0x80},
          [](int x, int y, int c) {
              return (quadrant(x, y) * 60u + 0x30u + 0x30u * static_cast<unsigned>(c)) << 8 | 0xFEu;
          }},
         true,
         trnsOfColor(0x30, 0x60, 0x90)},
        {"16-bit grey: the high byte",
         {16, 0, {}, {0x50, 0x07}, [](int x, int y, int) { return (quadrant(x, y) * 0x50u) << 8; }},
         true,
         trnsOfColor(0x50, 0x50, 0x50)},
        {"2-bit grey: widened as the pixels",
         {2, 0, {}, {0, 2}, [](int x, int y, int) { return quadrant(x, y); }},
         true,
         trnsOfColor(0xAA, 0xAA, 0xAA)},
        {"black mark with the black outlines: no mark",
         {8,
          2,
          {},
          {0, 0, 0, 0, 0, 0},
          [](int x, int y, int c) { return quadrant(x, y) * 60u + static_cast<unsigned>(c); }},
         true,
         std::nullopt},
        {"black mark without outlines: kept",
         {8,
          2,
          {},
          {0, 0, 0, 0, 0, 0},
          [](int x, int y, int c) { return quadrant(x, y) * 60u + static_cast<unsigned>(c); }},
         false,
         trnsOfColor(0, 0, 0)},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trnsOf(posterOf(makePng(c.png), settingsWith(c.outlines))), c.expected);
    }
}

// The window keeps the picture and runs it again and again into one view: a run with outlines
// of the mark's colour leaves the view unmarked, a later run without outlines marks it again, and
// outlines of another colour keep the mark.
TEST(TransparencyMark, WindowViewFollowsEachRunsOutlines) {
    const PngRecipe black{8, 2, {}, {0, 0, 0, 0, 0, 0}, [](int x, int y, int c) {
                              return quadrant(x, y) * 60u + static_cast<unsigned>(c);
                          }};
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.loadedBitmap = loadPictureFromMemory(makePng(black), "mark.png");
    Bitmap view = objects.loadedBitmap.clone();
    RunSettings red = settingsWith(true);
    red.outlineColor = rgb(255, 0, 0);
    const std::vector<std::pair<RunSettings, std::optional<Bytes>>> runs = {
        {settingsWith(true), std::nullopt},
        {settingsWith(false), trnsOfColor(0, 0, 0)},
        {red, trnsOfColor(0, 0, 0)},
    };
    for (const auto& [settings, expected] : runs) {
        RunObserver quiet;
        posterizeIntoView(objects, view, settings, quiet);
        EXPECT_EQ(trnsOf(encodePng(view)), expected);
    }
}

}  // namespace
}  // namespace kamiro
