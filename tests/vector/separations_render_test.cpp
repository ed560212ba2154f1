// Separations rendered back to pixels without antialiasing: each plate's black is its colour's
// pixels in the poster, the marks stand in the same place on every sheet, the plates come
// lightest first, and a trap grows a plate only under the darker colours it borders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture_table.h"
#include "vector/plate_order.h"
#include "vector/plate_sheet.h"
#include "vector/separations.h"
#include "vector/vector_poster.h"
#include "vector_fixtures.h"

namespace kamiro::vector {
namespace {

using testing::at;
using testing::Fixture;
using testing::posterOf;

constexpr int kMargin = static_cast<int>(kSheetMargin);  // in pixels: a pixel is a point
constexpr PixelColour kWhite = 0xFFFFFF;
constexpr PixelColour kBlack = 0x000000;

VectorSettings separationSettings(VectorFormat format, double trap) {
    VectorSettings s;
    s.format = format;
    s.trace = TraceMode::Exact;
    s.separations = SeparationSettings{};
    s.separations->trap = trap;
    s.separations->posterName = "poster";
    return s;
}

// One page of a PDF rendered at `over` pixels a point, without antialiasing. The picture goes
// beside the PDF, in the test's scratch folder.
Bitmap renderPage(const std::string& pdf, int page, int over) {
    const std::string out = pdf + "-page";
    const auto r = kamiro::testing::runChild(
        "/usr/bin/pdftoppm",
        {"-aa", "no", "-aaVector", "no", "-r", std::to_string(72 * over), "-f",
         std::to_string(page), "-l", std::to_string(page), "-png", "-singlefile", pdf, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Bitmap b = loadPicture(out + ".png");
    b.setPixelFormat(PixelFormat::pf24bit);
    return b;
}

// A page at a point a pixel, each pixel the colour at its centre (see testing::renderPdf).
Bitmap sampledPage(const std::string& pdf, int page) {
    constexpr int kOver = 4;
    const Bitmap fine = renderPage(pdf, page, kOver);
    Bitmap b(fine.width() / kOver, fine.height() / kOver);
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            testing::setPixel(b, x, y, at(fine, x * kOver + kOver / 2, y * kOver + kOver / 2));
        }
    }
    return b;
}

// An SVG file rendered as testing::renderSvg does it, over white, zoomed `over` times; the
// pictures go beside it, in the test's scratch folder.
Bitmap renderSvgFile(const std::string& path, int over) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    text.insert(text.find("<svg ") + 5, "shape-rendering=\"crispEdges\" ");
    testing::saveBytes(path + "-crisp", {text.begin(), text.end()});
    const auto r = kamiro::testing::runChild(
        "/usr/bin/rsvg-convert",
        {"-z", std::to_string(over), "-b", "#ffffff", "-o", path + ".png", path + "-crisp"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Bitmap b = loadPicture(path + ".png");
    b.setPixelFormat(PixelFormat::pf24bit);
    return b;
}

std::string pageText(const std::string& pdf, int page) {
    const auto r = kamiro::testing::runChild(
        "/usr/bin/pdftotext", {"-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

int pageCount(const std::string& pdf) {
    const auto r = kamiro::testing::runChild("/usr/bin/pdfinfo", {pdf});
    const std::size_t at = r.out.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(r.out.substr(at + 6));
}

std::vector<PixelColour> coloursOf(const Bitmap& poster) {
    const PosterColours colours(poster);
    std::vector<PixelColour> list;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        list.push_back(colours.colour(i));
    }
    return list;
}

// The colours in the order their plates are printed.
std::vector<PixelColour> printingOrderOf(const Bitmap& poster) {
    const std::vector<PixelColour> colours = coloursOf(poster);
    std::vector<PixelColour> ordered;
    for (const std::size_t i : lightestFirst(colours)) {
        ordered.push_back(colours[i]);
    }
    return ordered;
}

// Pixels of a sheet that differ from the plate for colour (black where the poster has it, white
// elsewhere), read at the artwork's pixel centres.
int wrongPlatePixels(const Bitmap& sheet, const Bitmap& poster, PixelColour colour) {
    int wrong = 0;
    for (int y = 0; y < poster.height(); ++y) {
        for (int x = 0; x < poster.width(); ++x) {
            const PixelColour want = at(poster, x, y) == colour ? kBlack : kWhite;
            wrong += at(sheet, kMargin + x, kMargin + y) != want;
        }
    }
    return wrong;
}

// Pixels of the margin, above the band of the sheet's line, that differ between two sheets
// rendered at `over` pixels a point.
int marginDifferences(const Bitmap& a, const Bitmap& b, const Bitmap& poster, int over = 1) {
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    int differ = 0;
    const int lineBand = static_cast<int>(kLineBaseline + kLineSize + 1) * over;
    const int m = kMargin * over;
    for (int y = 0; y < a.height() - lineBand; ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool art =
                x >= m && y >= m && x < m + poster.width() * over && y < m + poster.height() * over;
            differ += !art && at(a, x, y) != at(b, x, y);
        }
    }
    return differ;
}

class SeparationPages : public ::testing::TestWithParam<Fixture> {};

TEST_P(SeparationPages, PdfPlatesAreTheirColoursInBlackWithTheSameMarks) {
    const Bitmap poster = posterOf(GetParam().rows);
    testing::ScratchFolder dir;
    const std::string pdf = dir.file("poster.pdf");
    writeVectorFile(poster, pdf, separationSettings(VectorFormat::Pdf, 0));
    const std::vector<PixelColour> order = printingOrderOf(poster);
    ASSERT_EQ(pageCount(pdf), 1 + static_cast<int>(order.size()));
    const Bitmap proof = sampledPage(pdf, 1);
    EXPECT_EQ(proof.width(), poster.width() + 2 * kMargin);
    int proofWrong = 0;
    for (int y = 0; y < poster.height(); ++y) {
        for (int x = 0; x < poster.width(); ++x) {
            proofWrong += at(proof, kMargin + x, kMargin + y) != at(poster, x, y);
        }
    }
    EXPECT_EQ(proofWrong, 0);
    // The marks' crosses, a quarter of a point round their centres.
    const Bitmap fine = renderPage(pdf, 1, 4);
    for (const MarkCentre& m : registrationMarks(poster.width(), poster.height())) {
        EXPECT_EQ(
            at(fine, static_cast<int>(4 * (kMargin + m.x)), static_cast<int>(4 * (kMargin + m.y))),
            kBlack);
    }
    for (std::size_t place = 0; place < order.size(); ++place) {
        const int page = static_cast<int>(place) + 2;
        SCOPED_TRACE("page " + std::to_string(page));
        const Bitmap sheet = sampledPage(pdf, page);
        EXPECT_EQ(wrongPlatePixels(sheet, poster, order[place]), 0);
        EXPECT_EQ(marginDifferences(proof, sheet, poster), 0);
        const std::string expected = colourName(order[place], {}) + ", plate " +
                                     std::to_string(place + 1) + " of " +
                                     std::to_string(order.size()) + " - poster - ";
        EXPECT_NE(pageText(pdf, page).find(expected), std::string::npos) << pageText(pdf, page);
    }
}

TEST_P(SeparationPages, SvgPlatesAreTheirColoursInBlackWithTheSameMarks) {
    const Bitmap poster = posterOf(GetParam().rows);
    testing::ScratchFolder dir;
    const std::string proofPath = dir.file("poster.svg");
    writeVectorFile(poster, proofPath, separationSettings(VectorFormat::Svg, 0));
    auto render = [](const std::string& path) { return renderSvgFile(path, 1); };
    const Bitmap proof = render(proofPath);
    const std::vector<PixelColour> order = printingOrderOf(poster);
    for (std::size_t place = 0; place < order.size(); ++place) {
        const std::string path =
            plateFileName(proofPath, static_cast<int>(place) + 1, colourName(order[place], {}));
        SCOPED_TRACE(path);
        ASSERT_TRUE(std::filesystem::exists(path));
        const Bitmap sheet = render(path);
        EXPECT_EQ(wrongPlatePixels(sheet, poster, order[place]), 0);
        EXPECT_EQ(marginDifferences(proof, sheet, poster), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(
        plateFileName(proofPath, static_cast<int>(order.size()) + 1, "#000000")));
}

// The proof is traced as the poster's own vector file is, outline colour and all, so that the
// plates show the shapes a cutter or viewer gets from that file: no speck left in on one and out
// on the other, no corner joined differently.
TEST_P(SeparationPages, ProofShowsThePostersSmoothTraceWithItsOutlineColour) {
    const Bitmap poster = posterOf(GetParam().rows);
    for (const PixelColour outline : {kOutside, at(poster, 0, 0)}) {
        SCOPED_TRACE(::testing::Message() << "outline " << std::hex << outline);
        VectorSettings settings = separationSettings(VectorFormat::Pdf, 0);
        settings.trace = TraceMode::Smooth;
        if (outline != kOutside) {
            settings.outlineColor =
                rgb(static_cast<std::uint8_t>(outline >> 16),
                    static_cast<std::uint8_t>(outline >> 8), static_cast<std::uint8_t>(outline));
        }
        testing::ScratchFolder dir;
        const std::string pdf = dir.file("poster.pdf");
        writeVectorFile(poster, pdf, settings);
        const Bitmap proof = sampledPage(pdf, 1);
        VectorSettings plain = settings;
        plain.separations.reset();
        const Bitmap file = testing::renderPdf(encodeVector(poster, plain));
        int differ = 0;
        for (int y = 0; y < poster.height(); ++y) {
            for (int x = 0; x < poster.width(); ++x) {
                differ += at(proof, kMargin + x, kMargin + y) != at(file, x, y);
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SeparationPages, ::testing::ValuesIn(testing::fixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

// Stripes lightest to darkest, and a black island in the yellow: the white, yellow and red plates
// border darker colours on one side (and the yellow all round the island), lighter ones on the
// other; the blue one borders only a lighter colour, though a darker one is printed after it.
std::vector<std::string> trapRows() {
    std::vector<std::string> rows;
    for (int y = 0; y < 12; ++y) {
        const bool island = y >= 3 && y <= 8;
        rows.push_back(std::string(10, '.') + (island ? "yykkkkkkyy" : "yyyyyyyyyy") +
                       std::string(10, 'r') + std::string(10, 'b'));
    }
    return rows;
}

// The poster's colour at a point of the artwork in pixels, or kOutside beyond the picture.
PixelColour colourAtPoint(const Bitmap& poster, double x, double y) {
    if (x < 0 || y < 0 || x >= poster.width() || y >= poster.height()) {
        return kOutside;
    }
    return at(poster, static_cast<int>(x), static_cast<int>(y));
}

// The distance from a point to the nearest pixel of colour.
double distanceTo(const Bitmap& poster, PixelColour colour, double x, double y) {
    double best = 1e9;
    for (int py = 0; py < poster.height(); ++py) {
        for (int px = 0; px < poster.width(); ++px) {
            if (at(poster, px, py) == colour) {
                const double dx = std::max({px - x, 0.0, x - (px + 1)});
                const double dy = std::max({py - y, 0.0, y - (py + 1)});
                best = std::min(best, std::hypot(dx, dy));
            }
        }
    }
    return best;
}

// The sheets of a set of separations, proof first, rendered at `over` pixels a point.
std::vector<Bitmap> renderedSheets(const Bitmap& poster, VectorFormat format, double trap,
                                   const std::string& path, int over) {
    writeVectorFile(poster, path, separationSettings(format, trap));
    const std::vector<PixelColour> order = printingOrderOf(poster);
    std::vector<Bitmap> sheets;
    for (std::size_t page = 0; page <= order.size(); ++page) {
        if (format == VectorFormat::Pdf) {
            sheets.push_back(renderPage(path, static_cast<int>(page) + 1, over));
            continue;
        }
        const std::string file = page == 0 ? path
                                           : plateFileName(path, static_cast<int>(page),
                                                           colourName(order[page - 1], {}));
        sheets.push_back(renderSvgFile(file, over));
    }
    return sheets;
}

class SeparationTrap : public ::testing::TestWithParam<VectorFormat> {};

TEST_P(SeparationTrap, APlateGrowsOnlyUnderTheDarkerColoursItBorders) {
    const Bitmap poster = posterOf(trapRows());
    const std::vector<PixelColour> order = printingOrderOf(poster);
    ASSERT_EQ(order, (std::vector<PixelColour>{0xFFFFFF, 0xF0D010, 0xE02020, 0x1F3A93, 0}));
    constexpr double kTrap = 2.0;
    constexpr int kOver = 4;
    testing::ScratchFolder dir;
    const char* extension = vectorExtension(GetParam());
    const std::vector<Bitmap> plain =
        renderedSheets(poster, GetParam(), 0, dir.file(std::string("plain") + extension), kOver);
    const std::vector<Bitmap> trapped = renderedSheets(
        poster, GetParam(), kTrap, dir.file(std::string("trapped") + extension), kOver);
    const Bitmap& proof = trapped[0];
    for (std::size_t place = 0; place < order.size(); ++place) {
        SCOPED_TRACE("plate " + std::to_string(place + 1));
        const PixelColour colour = order[place];
        auto darker = [&](PixelColour c) {
            const auto it = std::find(order.begin(), order.end(), c);
            return it != order.end() && it - order.begin() > static_cast<long>(place);
        };
        const Bitmap& before = plain[place + 1];
        const Bitmap& after = trapped[place + 1];
        ASSERT_EQ(before.width(), after.width());
        int grown = 0;
        int misplaced = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (at(after, x, y) == at(before, x, y)) {
                    continue;
                }
                ++grown;
                // The fine pixel's centre in poster pixels; a pixel the fill only touches counts
                // for the colours a quarter of a pixel round it.
                const double px = (x + 0.5) / kOver - kMargin;
                const double py = (y + 0.5) / kOver - kMargin;
                bool underDarker = false;
                for (const double d : {-0.3, 0.3}) {
                    for (const double e : {-0.3, 0.3}) {
                        underDarker = underDarker || darker(colourAtPoint(poster, px + d, py + e));
                    }
                }
                const bool near = distanceTo(poster, colour, px, py) <= kTrap + 0.5;
                misplaced += !(underDarker && near && at(after, x, y) == kBlack);
            }
        }
        EXPECT_EQ(misplaced, 0);
        bool bordersDarker = false;
        for (int y = 0; y < poster.height(); ++y) {
            for (int x = 0; x + 1 < poster.width(); ++x) {
                const PixelColour a = at(poster, x, y);
                const PixelColour b = at(poster, x + 1, y);
                bordersDarker =
                    bordersDarker || (a == colour && darker(b)) || (b == colour && darker(a));
            }
        }
        EXPECT_EQ(grown > 0, bordersDarker) << grown;
        EXPECT_EQ(marginDifferences(proof, after, poster, kOver), 0);
    }
    // The yellow plate reaches the trap's width into the red stripe and round the black island,
    // and not into the white stripe.
    const Bitmap& yellow = trapped[2];
    auto atPixel = [&](int x, int y) {
        return at(yellow, kOver * (kMargin + x) + kOver / 2, kOver * (kMargin + y) + kOver / 2);
    };
    for (const int y : {0, 6, 11}) {
        EXPECT_EQ(atPixel(20, y), kBlack);
        EXPECT_EQ(atPixel(21, y), kBlack);
        EXPECT_EQ(atPixel(22, y), kWhite);
        EXPECT_EQ(atPixel(9, y), kWhite);
    }
    EXPECT_EQ(atPixel(14, 5), kWhite);  // the island's middle
    EXPECT_EQ(atPixel(12, 5), kBlack);  // its rim
    EXPECT_EQ(atPixel(15, 3), kBlack);
}

TEST_P(SeparationTrap, APlateDoesNotReachADarkerColourItDoesNotTouch) {
    // Red and black a pixel apart, with white between: the red plate stays as it is.
    const Bitmap poster = posterOf({"rrrr.kkkk", "rrrr.kkkk", "rrrr.kkkk", "rrrr.kkkk"});
    ASSERT_EQ(printingOrderOf(poster), (std::vector<PixelColour>{0xFFFFFF, 0xE02020, 0}));
    testing::ScratchFolder dir;
    const char* extension = vectorExtension(GetParam());
    const auto plain =
        renderedSheets(poster, GetParam(), 0, dir.file(std::string("plain") + extension), 4);
    const auto trapped =
        renderedSheets(poster, GetParam(), 3, dir.file(std::string("trapped") + extension), 4);
    EXPECT_EQ(marginDifferences(plain[2], trapped[2], poster, 4), 0);
    int differ = 0;
    for (int y = 0; y < plain[2].height(); ++y) {
        for (int x = 0; x < plain[2].width(); ++x) {
            differ += at(plain[2], x, y) != at(trapped[2], x, y);
        }
    }
    EXPECT_EQ(differ, 0);
    // The white plate, which touches both, grows under both.
    EXPECT_EQ(at(trapped[1], 4 * (kMargin + 3) + 2, 4 * (kMargin + 1) + 2), kBlack);
    EXPECT_EQ(at(trapped[1], 4 * (kMargin + 5) + 2, 4 * (kMargin + 1) + 2), kBlack);
}

INSTANTIATE_TEST_SUITE_P(Formats, SeparationTrap,
                         ::testing::Values(VectorFormat::Pdf, VectorFormat::Svg),
                         [](const auto& info) {
                             return std::string(info.param == VectorFormat::Pdf ? "pdf" : "svg");
                         });

}  // namespace
}  // namespace kamiro::vector
