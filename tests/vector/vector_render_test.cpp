// Vector posters rendered back to pixels without antialiasing: the exact trace gives back the
// poster pixel for pixel (SVG and PDF); the smooth trace leaves no pixel uncovered and changes
// pixels only next to colour boundaries.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "fixture_table.h"
#include "vector/poster_colours.h"
#include "vector/svg_writer.h"
#include "vector/vector_poster.h"
#include "vector_fixtures.h"

namespace kamiro::vector {
namespace {

using testing::Fixture;

constexpr PixelColour kMagenta = 0xFF00FF;
constexpr const char* kMagentaText = "#ff00ff";

// outline: the poster's outline colour, kOutside for none.
VectorSettings settingsFor(VectorFormat format, TraceMode trace, bool underlay,
                           PixelColour outline = kOutside) {
    VectorSettings s;
    s.format = format;
    s.trace = trace;
    s.underlay = underlay;
    if (outline != kOutside) {
        s.outlineColor =
            rgb(static_cast<std::uint8_t>(outline >> 16), static_cast<std::uint8_t>(outline >> 8),
                static_cast<std::uint8_t>(outline));
    }
    return s;
}

// Each fixture as it is, and as if the colour of its top left pixel were the outline colour.
std::vector<PixelColour> outlinesOf(const Bitmap& poster) {
    return {kOutside, testing::at(poster, 0, 0)};
}

class VectorRendering : public ::testing::TestWithParam<Fixture> {};

TEST_P(VectorRendering, ExactSvgAndPdfGiveBackThePoster) {
    const Bitmap poster = testing::posterOf(GetParam().rows);
    for (const PixelColour outline : outlinesOf(poster)) {
        for (const bool underlay : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (underlay ? "with underlay" : "without underlay")
                                              << ", outline " << std::hex << outline);
            const Bitmap svg = testing::renderSvg(
                encodeVector(poster,
                             settingsFor(VectorFormat::Svg, TraceMode::Exact, underlay, outline)),
                kMagentaText);
            const auto c = testing::compare(poster, svg, kMagenta);
            EXPECT_EQ(c.equal, c.total);
            const Bitmap pdf = testing::renderPdf(encodeVector(
                poster, settingsFor(VectorFormat::Pdf, TraceMode::Exact, underlay, outline)));
            const auto p = testing::compare(poster, pdf, kMagenta);
            EXPECT_EQ(p.equal, p.total);
        }
    }
}

// The outline colour changes only the smooth trace: the exact trace's files keep their bytes.
TEST_P(VectorRendering, ExactTraceIgnoresTheOutlineColour) {
    const Bitmap poster = testing::posterOf(GetParam().rows);
    const PixelColour outline = testing::at(poster, 0, 0);
    for (const VectorFormat format : {VectorFormat::Svg, VectorFormat::Pdf}) {
        EXPECT_EQ(encodeVector(poster, settingsFor(format, TraceMode::Exact, true, outline)),
                  encodeVector(poster, settingsFor(format, TraceMode::Exact, true)));
    }
}

TEST_P(VectorRendering, SmoothSvgAndPdfCoverEveryPixelAndChangeOnlyBoundaryPixels) {
    const Bitmap poster = testing::posterOf(GetParam().rows);
    for (const PixelColour outline : outlinesOf(poster)) {
        SCOPED_TRACE(::testing::Message() << "outline " << std::hex << outline);
        const Bitmap svg = testing::renderSvg(
            encodeVector(poster, settingsFor(VectorFormat::Svg, TraceMode::Smooth, false, outline)),
            kMagentaText);
        const auto c = testing::compare(poster, svg, kMagenta);
        EXPECT_EQ(c.backdrop, 0);
        EXPECT_EQ(c.farAway, 0);
        const Bitmap pdf = testing::renderPdf(encodeVector(
            poster, settingsFor(VectorFormat::Pdf, TraceMode::Smooth, false, outline)));
        const auto p = testing::compare(poster, pdf, kMagenta);
        EXPECT_EQ(p.farAway, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VectorRendering, ::testing::ValuesIn(testing::fixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

// A poster of round shapes and noisy borders, as a photo's posters have them.
Bitmap shapesPoster(int w, int h) {
    Bitmap b(w, h);
    std::mt19937 random(7);
    const PixelColour palette[] = {0xFFFFFF, 0x1F3A93, 0xE02020, 0x20A040, 0xF0D010, 0x000000};
    struct Disc {
        double x, y, r;
        PixelColour c;
    };
    std::vector<Disc> discs;
    for (int i = 0; i < 40; ++i) {
        discs.push_back({static_cast<double>(random() % w), static_cast<double>(random() % h),
                         4.0 + random() % 30, palette[1 + random() % 5]});
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            PixelColour c = palette[0];
            for (const Disc& d : discs) {
                const double wobble = 1.5 * std::sin(x * 0.7) * std::cos(y * 0.5);
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <
                    (d.r + wobble) * (d.r + wobble)) {
                    c = d.c;
                }
            }
            testing::setPixel(b, x, y, c);
        }
    }
    return b;
}

TEST(VectorRendering, SmoothTraceOfRoundShapesKeepsNinetyNinePercentOfThePixels) {
    const Bitmap poster = shapesPoster(240, 160);
    const Bitmap svg = testing::renderSvg(
        encodeVector(poster, settingsFor(VectorFormat::Svg, TraceMode::Smooth, false)),
        kMagentaText);
    const auto c = testing::compare(poster, svg, kMagenta);
    EXPECT_EQ(c.backdrop, 0);
    EXPECT_EQ(c.farAway, 0);
    EXPECT_GE(c.equal, c.total * 99 / 100) << c.total - c.equal << " pixels differ";
    const Bitmap pdf = testing::renderPdf(
        encodeVector(poster, settingsFor(VectorFormat::Pdf, TraceMode::Smooth, true)));
    const auto p = testing::compare(poster, pdf, kMagenta);
    EXPECT_EQ(p.farAway, 0);
    EXPECT_GE(p.equal, p.total * 99 / 100) << p.total - p.equal << " pixels differ";
}

// A white sheet of black rings, each round a white hole with a black dot in it: more outlines
// in both colours than one path element takes, so that faces whose holes the scan meets rows
// below their outer boundary are cut across elements wherever they can be.
Bitmap ringsPoster() {
    constexpr int kPitch = 6;
    Bitmap b(45 * kPitch, 45 * kPitch);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const int u = x % kPitch;
            const int v = y % kPitch;
            const bool ring = u >= 1 && v >= 1 && (u == 1 || u == 5 || v == 1 || v == 5);
            testing::setPixel(b, x, y, ring || (u == 3 && v == 3) ? 0x000000 : 0xFFFFFF);
        }
    }
    return b;
}

// The SVG with one colour's layer alone: no underlay, no other layer.
std::vector<std::uint8_t> layerAlone(const std::vector<std::uint8_t>& svg, PixelColour colour) {
    const std::string text(svg.begin(), svg.end());
    char id[16];
    std::snprintf(id, sizeof id, "<g id=\"c%06x\"", static_cast<unsigned>(colour));
    const std::size_t header = text.find('>', text.find("<svg ")) + 2;
    const std::size_t from = text.find(id);
    const std::size_t to = text.find("</g>\n", from) + 5;
    const std::string alone = text.substr(0, header) + text.substr(from, to - from) + "</svg>\n";
    return {alone.begin(), alone.end()};
}

// Each colour's layer rendered by itself paints its colour's pixels: all of them and no others
// (exact), or none further than a pixel from them (smooth).
// mostCracksAFace: where the trace cuts a colour's faces into bands.
// outline: the poster's outline colour, kOutside for none.
void expectEachLayerAlonePaintsItsColour(
    const Bitmap& poster, std::uint64_t mostCracksAFace = PosterTrace::kMostCracksAFace,
    PixelColour outline = kOutside) {
    const PosterColours colours(poster);
    for (const TraceMode mode : {TraceMode::Exact, TraceMode::Smooth}) {
        PosterTrace trace(poster, mode, mostCracksAFace, outline);
        VectorSink sink;
        writeSvg(trace, settingsFor(VectorFormat::Svg, mode, true, outline), sink);
        const auto svg = sink.take();
        if (mostCracksAFace != PosterTrace::kMostCracksAFace) {
            EXPECT_NE(svg,
                      encodeVector(poster, settingsFor(VectorFormat::Svg, mode, true, outline)))
                << "no face was cut";
        }
        if (mode == TraceMode::Exact) {
            const auto whole =
                testing::compare(poster, testing::renderSvg(svg, kMagentaText), kMagenta);
            EXPECT_EQ(whole.equal, whole.total);
        }
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const PixelColour colour = colours.colour(i);
            SCOPED_TRACE(::testing::Message() << (mode == TraceMode::Exact ? "exact " : "smooth ")
                                              << std::hex << colour);
            const Bitmap layer = testing::renderSvg(layerAlone(svg, colour), kMagentaText);
            ASSERT_EQ(layer.width(), poster.width());
            int wrong = 0;
            int farAway = 0;
            for (int y = 0; y < poster.height(); ++y) {
                for (int x = 0; x < poster.width(); ++x) {
                    const bool painted = testing::at(layer, x, y) != kMagenta;
                    const bool mine = testing::at(poster, x, y) == colour;
                    wrong += painted != mine;
                    farAway += painted != mine && !testing::nearBoundary(poster, x, y);
                }
            }
            if (mode == TraceMode::Exact) {
                EXPECT_EQ(wrong, 0);
            }
            EXPECT_EQ(farAway, 0);
        }
    }
}

TEST(VectorRendering, EachLayerAlonePaintsItsColourAcrossPathElements) {
    const Bitmap rings = ringsPoster();
    expectEachLayerAlonePaintsItsColour(rings);
    const Bitmap pdf = testing::renderPdf(
        encodeVector(rings, settingsFor(VectorFormat::Pdf, TraceMode::Exact, true)));
    const auto p = testing::compare(rings, pdf, kMagenta);
    EXPECT_EQ(p.equal, p.total);
    expectEachLayerAlonePaintsItsColour(shapesPoster(240, 160));
    // Faces with more than a few thousand cracks round them cut into bands, as the largest faces
    // of a large poster are: the white sheet (21,000), the round shapes' white and blue ground.
    expectEachLayerAlonePaintsItsColour(rings, 3000);
    expectEachLayerAlonePaintsItsColour(shapesPoster(240, 160), 300);
    for (const auto& fixture : testing::fixtures()) {
        SCOPED_TRACE(fixture.name);
        const Bitmap poster = testing::posterOf(fixture.rows);
        for (const PixelColour outline : outlinesOf(poster)) {
            SCOPED_TRACE(::testing::Message() << "outline " << std::hex << outline);
            expectEachLayerAlonePaintsItsColour(poster, PosterTrace::kMostCracksAFace, outline);
        }
    }
    // The round shapes with black as the outline colour, whole and cut into bands.
    expectEachLayerAlonePaintsItsColour(shapesPoster(240, 160), PosterTrace::kMostCracksAFace,
                                        0x000000);
    expectEachLayerAlonePaintsItsColour(shapesPoster(240, 160), 300, 0x000000);
}

TEST(VectorRendering, TheTransparencyMarksColourGetsNoShapes) {
    Bitmap poster = testing::posterOf({"rrrr", "r..r", "r..b", "bbbb"});
    poster.setTransparent(true, 0xFFFFFF);
    for (const TraceMode mode : {TraceMode::Exact, TraceMode::Smooth}) {
        const auto bytes = encodeVector(poster, settingsFor(VectorFormat::Svg, mode, true));
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.find("cffffff"), std::string::npos);
        EXPECT_EQ(text.find("underlay"), std::string::npos) << "an underlay would cover the hole";
        const Bitmap svg = testing::renderSvg(bytes, kMagentaText);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool marked = testing::at(poster, x, y) == 0xFFFFFF;
                EXPECT_EQ(testing::at(svg, x, y) == kMagenta, marked) << x << "," << y;
            }
        }
    }
}

TEST(VectorRendering, PdfPageSizeFollowsTheDpi) {
    const Bitmap poster = testing::posterOf({"rrbb", "rrbb"});
    VectorSettings s = settingsFor(VectorFormat::Pdf, TraceMode::Exact, true);
    s.dpi = 144;
    // Half an inch wide at 144 dpi: rendered at 144 dpi it is the poster again.
    const Bitmap pdf = testing::renderPdf(encodeVector(poster, s), 144);
    const auto c = testing::compare(poster, pdf, kMagenta);
    EXPECT_EQ(c.equal, c.total);
}

}  // namespace
}  // namespace kamiro::vector
