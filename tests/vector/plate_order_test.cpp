// The plates' printing order by CIELAB L*, their names, the names of their SVG files, and the
// sheet line's text in the PDF's font encoding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vector/pdf_document.h"
#include "vector/plate_order.h"
#include "vector/separations.h"

namespace kamiro::vector {
namespace {

TEST(PlateOrder, LightestFirstByCieLightness) {
    // Pure yellow is lighter than cyan by L* (97.1 and 91.1), which a plain sum of the channels
    // would not tell apart; blue (32.3) is darker than red (53.2) though its sum is the same.
    const std::vector<PixelColour> colours = {0x0000FF, 0x00FFFF, 0x000000, 0xFF0000,
                                              0xFFFF00, 0xFFFFFF, 0x808080};
    std::vector<PixelColour> ordered;
    for (const std::size_t i : lightestFirst(colours)) {
        ordered.push_back(colours[i]);
    }
    EXPECT_EQ(ordered, (std::vector<PixelColour>{0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x808080, 0xFF0000,
                                                 0x0000FF, 0x000000}));
    EXPECT_NEAR(cieLightness(0x808080), 53.585, 0.01);
    EXPECT_NEAR(cieLightness(0x010101), 0.274, 0.01);  // the straight part near black
}

TEST(PlateOrder, NamesAndTheirFileNamePieces) {
    const std::map<PixelColour, std::string> names = {{0xE02020, "Warm Red / 2"}};
    EXPECT_EQ(colourName(0xE02020, names), "Warm Red / 2");
    EXPECT_EQ(colourName(0x1F3A93, names), "#1F3A93");
    const struct {
        std::string name;
        std::string piece;
    } cases[] = {
        {"#1F3A93", "1F3A93"},
        {"Warm Red / 2", "Warm_Red_2"},
        {"  ..\\Mauve:*?\"<>|  ", "Mauve"},
        {"Grün-Blau_3", "Grün-Blau_3"},
        {"../..", "colour"},
        {"", "colour"},
        {std::string(70, 'a'), std::string(64, 'a')},
        // Cut before a two-byte character that would straddle the limit.
        {std::string(63, 'a') + "ü", std::string(63, 'a')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileNamePiece(c.name), c.piece) << c.name;
    }
    EXPECT_EQ(plateFileName("out/poster.svg", 1, "Warm Red / 2"), "out/poster-1-Warm_Red_2.svg");
    EXPECT_EQ(plateFileName("out/Poster.SVG", 12, "#000000"), "out/Poster-12-000000.svg");
}

TEST(PlateOrder, SheetLineTextInWinAnsi) {
    EXPECT_EQ(pdfText("#1F3A93, plate 1 of 2"), "(#1F3A93, plate 1 of 2)");
    EXPECT_EQ(pdfText("a (b) \\c"), "(a \\(b\\) \\\\c)");
    EXPECT_EQ(pdfText("Grün"), "(Gr\\374n)");
    EXPECT_EQ(pdfText("\xE2\x82\xAC 5 \xF0\x9F\x8E\xA8"), "(? 5 ?)");  // beyond Latin-1
}

}  // namespace
}  // namespace kamiro::vector
