// The SVG text people open in editors and cutters: the pixel grid as viewBox, one Inkscape layer
// per colour in the order the colours first appear, compact path data, the same bytes every time;
// and the files written whole or not at all.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/errors.h"
#include "vector/vector_poster.h"
#include "vector_fixtures.h"

namespace kamiro::vector {
namespace {

// Checks the encoder's output as text, with no rendering: posters drawn in letters are encoded in
// memory and the result is searched for exact path data, headers and PDF structure. The SVG tests
// go through svgOf, which leaves the format at its default, so they rely on that default being
// SVG, and most pick out ids, labels or paths with all. The PDF tests set the format themselves
// and call encodeVector directly. Only the failed-write test touches the disk, inside a
// ScratchFolder. The date test changes an environment variable for the whole process, so it unsets
// it again once the dated bytes are taken.
std::string svgOf(const Bitmap& poster, TraceMode mode, int dpi = 0, bool underlay = true) {
    VectorSettings s;
    s.trace = mode;
    s.dpi = dpi;
    s.underlay = underlay;
    const auto bytes = encodeVector(poster, s);
    return {bytes.begin(), bytes.end()};
}

// Gives the first capture group of each match, in text order, so a pattern needs one pair of
// brackets. The groups are copied into strings, which lets callers pass a temporary text.
std::vector<std::string> all(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    // A named object, because the iterators keep a pointer to the expression while they run.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1]);
    }
    return found;
}

TEST(SvgText, OneLayerPerColourInTheOrderTheColoursFirstAppear) {
    // Read row by row, the colours first appear as b, r, g, y. Red covers four pixels, blue and
    // green three each and yellow two, so red is the underlay.
    const Bitmap poster = testing::posterOf({"bbrr", "gbrr", "ggyy"});
    const std::string svg = svgOf(poster, TraceMode::Smooth);
    EXPECT_NE(svg.find("viewBox=\"0 0 4 3\""), std::string::npos);
    EXPECT_NE(svg.find("width=\"4\" height=\"3\""), std::string::npos);
    EXPECT_EQ(all(svg, "<g id=\"(c[0-9a-f]{6})\""),
              (std::vector<std::string>{"c1f3a93", "ce02020", "c20a040", "cf0d010"}));
    EXPECT_EQ(all(svg, "inkscape:label=\"(#[0-9A-F]{6})\""),
              (std::vector<std::string>{"#1F3A93", "#E02020", "#20A040", "#F0D010"}));
    EXPECT_EQ(all(svg, "(inkscape:groupmode=\"layer\")").size(), 5u);  // and the underlay's
    // The underlay is the commonest colour.
    EXPECT_NE(svg.find("<rect width=\"4\" height=\"3\" fill=\"#e02020\"/>"), std::string::npos);
    EXPECT_EQ(svgOf(poster, TraceMode::Smooth, 0, false).find("underlay"), std::string::npos);
}

TEST(SvgText, ExactPathDataIsRelativeIntegers) {
    const Bitmap poster = testing::posterOf({"rrrrr", "rrbrr", "rbbbr", "rrrrr"});
    const std::string svg = svgOf(poster, TraceMode::Exact);
    const auto paths = all(svg, "<path d=\"([^\"]*)\"");
    // One path a colour; the underlay is a rect and adds none.
    ASSERT_EQ(paths.size(), 2u);
    // The red face: its outer boundary, then the hole (anticlockwise) relative to it.
    EXPECT_EQ(paths[0], "M0 0h5v4h-5zm2 1v1h-1v1h3v-1h-1v-1z");
    // The blue outline walks the hole's edge the other way round: from (2,1) right and down to
    // (4,3), back to (1,3), then up to (2,2) and closed.
    EXPECT_EQ(paths[1], "M2 1h1v1h1v1h-3v-1h1z");
    for (const std::string& d : paths) {
        EXPECT_EQ(d.find('.'), std::string::npos) << d;
    }
}

TEST(SvgText, SmoothPathDataHasFewDecimalsAndTheSameBytesEveryTime) {
    const Bitmap poster =
        testing::posterOf({"......", ".rrrr.", ".rbbrr", ".rbbbr", "..rrr.", "......"});
    const std::string first = svgOf(poster, TraceMode::Smooth);
    EXPECT_EQ(first, svgOf(poster, TraceMode::Smooth));
    EXPECT_NE(first.find('q'), std::string::npos) << "no curve in a smooth trace";
    EXPECT_TRUE(std::regex_search(first, std::regex("\\.(25|5|75)")));
    // Searches the whole text, so three decimals in a row fail anywhere, not just in path data.
    EXPECT_FALSE(std::regex_search(first, std::regex("\\.[0-9]{3}")));
}

TEST(SvgText, SmoothTraceKeepsTheCornersOfTilesAndFrames) {
    // Tiles of three pixels and more, framed: every corner is a junction or a right angle between
    // long runs, so the smooth trace is the exact one.
    const Bitmap tiles =
        testing::posterOf({"kkkkkkkkkkk", "krrrbbbgggk", "krrrbbbgggk", "krrrbbbgggk",
                           "kyyyrrrbbbk", "kyyyrrrbbbk", "kyyyrrrbbbk", "kkkkkkkkkkk"});
    EXPECT_EQ(svgOf(tiles, TraceMode::Smooth), svgOf(tiles, TraceMode::Exact));
    // A long straight run keeps a straight middle next to a rounded step.
    const Bitmap step = testing::posterOf({"rrrrrrrrrr", "rrrrrrrrrr", "bbbbbrrrrr", "bbbbbbbbbb"});
    const std::string smooth = svgOf(step, TraceMode::Smooth);
    EXPECT_NE(smooth.find('q'), std::string::npos);
    // Needs a horizontal run of at least one whole pixel; a shorter one would be written like h.5
    // and not match.
    EXPECT_TRUE(std::regex_search(smooth, std::regex("h-?[1-9]"))) << smooth;
}

TEST(SvgText, SmoothTraceDrawsAnEvenSlopeAsOneSideAndKeepsTinyShapesSquare) {
    // A slope of one in three across the picture: one straight side, not a curve at every step.
    std::vector<std::string> rows;
    for (int y = 0; y < 10; ++y) {
        std::string row;
        for (int x = 0; x < 30; ++x) {
            // Row y starts with 3y + 1 blue pixels: one in row 0, 28 in row 9.
            row += 3 * y < x ? 'r' : 'b';
        }
        rows.push_back(row);
    }
    const auto slope =
        all(svgOf(testing::posterOf(rows), TraceMode::Smooth), "<path d=\"([^\"]*)\"");
    ASSERT_EQ(slope.size(), 2u);
    // The side joins the middles of the first and last steps, (1,0.5) and (28,9.5): 27 across and
    // 9 down, which is one in three.
    EXPECT_EQ(slope[0], "M0 0h1v.5l27 9v.5h-28z") << "blue, below";
    // Red runs along the same side backwards, so the two faces meet without gap or overlap.
    EXPECT_EQ(slope[1], "M1 0h29v10h-2v-.5l-27-9z") << "red, above";
    // A pixel and a domino inside another colour keep their pixel edges.
    const Bitmap tiny = testing::posterOf({"rrrrrr", "rbrrrr", "rrrggr", "rrrrrr"});
    const auto paths = all(svgOf(tiny, TraceMode::Smooth), "<path d=\"([^\"]*)\"");
    // Red comes first with its two holes, then blue and green.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[1], "M1 1h1v1h-1z");
    EXPECT_EQ(paths[2], "M3 2h2v1h-2z");
}

TEST(SvgText, DpiGivesTheSizeInMillimetres) {
    const Bitmap poster(300, 150);
    // 300 pixels at 300 dpi are one inch, 25.4 mm, and 150 are half of it; the viewBox stays in
    // pixels.
    const std::string svg = svgOf(poster, TraceMode::Exact, 300);
    EXPECT_NE(svg.find("width=\"25.4mm\" height=\"12.7mm\" viewBox=\"0 0 300 150\""),
              std::string::npos);
}

TEST(VectorFiles, AFailedWriteLeavesNothing) {
    testing::ScratchFolder dir;
    const Bitmap poster = testing::posterOf({"rb"});
    // The folder in this path is never created, so opening the file has to fail.
    const std::string missing = dir.file("no such folder/poster.svg");
    EXPECT_THROW(writeVectorFile(poster, missing, {}), EFCreateError);
    EXPECT_FALSE(std::filesystem::exists(missing));
    const std::string path = dir.file("poster.pdf");
    VectorSettings pdf;
    pdf.format = VectorFormat::Pdf;
    writeVectorFile(poster, path, pdf);
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(std::filesystem::directory_iterator(dir.file(""))->path().filename(), "poster.pdf");
}

TEST(VectorFiles, PdfBytesAreTheSameEveryTimeAndDatedBySourceDateEpoch) {
    const Bitmap poster = testing::posterOf({"rrb", "rbb", "ggb"});
    VectorSettings pdf;
    pdf.format = VectorFormat::Pdf;
    // Encodes afresh at each call, so a changed environment variable shows in the next result.
    const auto text = [&] {
        const auto bytes = encodeVector(poster, pdf);
        return std::string(bytes.begin(), bytes.end());
    };
    ::unsetenv("SOURCE_DATE_EPOCH");
    // With the variable unset the date falls back to second 0 of 1970.
    const std::string first = text();
    const std::regex creation("/CreationDate \\(D:19700101000000Z\\)");
    EXPECT_TRUE(std::regex_search(first, creation));
    EXPECT_EQ(text(), first);
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    // Must be encoded before the variable is unset; 1700000000 seconds is 14 November 2023,
    // 22:13:20 UTC.
    const std::string dated = text();
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_TRUE(std::regex_search(dated, std::regex("/CreationDate \\(D:20231114221320Z\\)")));
    EXPECT_TRUE(std::regex_search(dated, std::regex("/ModDate \\(D:20231114221320Z\\)")));
}

TEST(VectorFiles, PdfCrossReferencesPointAtTheirObjects) {
    VectorSettings pdf;
    pdf.format = VectorFormat::Pdf;
    const auto bytes = encodeVector(testing::posterOf({"rrb", "rbb", "ggb"}), pdf);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t startxref = text.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    // Skips the ten characters of the keyword and its newline; the number after it is the table's
    // byte offset from the start of the file.
    const std::size_t table = std::stoull(text.substr(startxref + 10));
    ASSERT_EQ(text.compare(table, 5, "xref\n"), 0);
    // Matches only entries in use, marked n. The free entry for object 0 is marked f, so
    // entries[0] belongs to object 1.
    const auto entries = all(text.substr(table), "([0-9]{10}) 00000 n \n");
    ASSERT_EQ(entries.size(), 6u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string object = std::to_string(i + 1) + " 0 obj\n";
        EXPECT_EQ(text.compare(std::stoull(entries[i]), object.size(), object), 0) << object;
    }
    // The content's length object holds the stream's length.
    const std::size_t stream = text.find("stream\n") + 7;
    // The newline before endstream is not part of the stream, so the length stops short of it.
    const std::size_t end = text.find("\nendstream", stream);
    EXPECT_NE(text.find("5 0 obj\n" + std::to_string(end - stream) + "\nendobj"),
              std::string::npos);
}

TEST(VectorFiles, NamesChooseTheFormatByTheirLastFourCharacters) {
    EXPECT_EQ(vectorFormatOfName("a.SVG"), VectorFormat::Svg);
    EXPECT_EQ(vectorFormatOfName("poster.pdf"), VectorFormat::Pdf);
    EXPECT_EQ(vectorFormatOfName("poster.png"), std::nullopt);
    // Three characters cannot hold a dot and an extension.
    EXPECT_EQ(vectorFormatOfName("svg"), std::nullopt);
    EXPECT_EQ(withVectorExtension("cat", VectorFormat::Svg), "cat.svg");
    EXPECT_EQ(withVectorExtension("cat.Svg", VectorFormat::Svg), "cat.Svg");
    // Another format's extension is kept as part of the name and the new one added after it.
    EXPECT_EQ(withVectorExtension("cat.svg", VectorFormat::Pdf), "cat.svg.pdf");
}

}  // namespace
}  // namespace kamiro::vector
