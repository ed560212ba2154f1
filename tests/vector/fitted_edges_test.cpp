// Edges fitted once and kept for the face on their other side give every outline the very pieces
// it gets when each face fits its edges itself, whichever colours are written.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture_table.h"
#include "vector/boundary_outline.h"
#include "vector/poster_trace.h"
#include "vector_fixtures.h"

namespace kamiro::vector {
namespace {

// Overlapping discs and a band across them: long curved and straight edges between every pair of
// colours, junctions and holes.
Bitmap discs() {
    std::vector<std::string> rows(60, std::string(90, '.'));
    const struct {
        double x, y, r;
        char c;
    } shapes[] = {{30, 28, 22, 'r'}, {55, 30, 20, 'g'}, {42, 40, 12, 'b'}, {42, 40, 5, 'y'}};
    for (const auto& s : shapes) {
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 90; ++x) {
                if (std::hypot(x - s.x, y - s.y) < s.r) {
                    rows[y][x] = s.c;
                }
            }
        }
    }
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 90; ++x) {
            if (std::abs(2 * x - 3 * y - 20) < 6) {
                rows[y][x] = 'k';
            }
        }
    }
    return testing::posterOf(rows);
}

void expectSamePieces(const Outline& a, const Outline& b) {
    EXPECT_EQ(a.start, b.start);
    ASSERT_EQ(a.pieces.size(), b.pieces.size());
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
        EXPECT_EQ(a.pieces[i].curved, b.pieces[i].curved);
        EXPECT_EQ(a.pieces[i].to, b.pieces[i].to);
        if (a.pieces[i].curved) {
            EXPECT_EQ(a.pieces[i].control, b.pieces[i].control);
        }
    }
}

// Every colour's outlines from the trace, which keeps fitted edges, against outlines fitted
// afresh boundary by boundary.
void expectKeptEdgesChangeNothing(const Bitmap& poster) {
    PosterTrace trace(poster, TraceMode::Smooth);
    const BoundaryWalk walk(poster);
    const auto boundaries = walk.findBoundaries(trace.colours());
    std::vector<CycleCorner> corners;
    Outline fresh;
    for (const std::size_t colour : trace.layers()) {
        std::size_t k = 0;
        trace.forEachOutline(colour, [&](const Outline& outline, bool) {
            ASSERT_LT(k, boundaries[colour].starts.size());
            walk.walk(boundaries[colour].starts[k++], corners);
            outlineOf(corners, TraceMode::Smooth, nullptr, fresh);
            expectSamePieces(outline, fresh);
        });
        EXPECT_EQ(k, boundaries[colour].starts.size());
    }
}

TEST(FittedEdges, KeptEdgesGiveTheOutlinesOfEdgesFittedAfresh) {
    const Bitmap poster = discs();
    expectKeptEdgesChangeNothing(poster);
    // A colour that gets no shapes: its edges are fitted once only, from the side that is written.
    for (const char mark : {'r', 'b', '.'}) {
        Bitmap marked = poster.clone();
        marked.setTransparent(true, testing::letterColour(mark));
        SCOPED_TRACE(mark);
        expectKeptEdgesChangeNothing(marked);
    }
    for (const auto& fixture : testing::fixtures()) {
        SCOPED_TRACE(fixture.name);
        expectKeptEdgesChangeNothing(testing::posterOf(fixture.rows));
    }
}

}  // namespace
}  // namespace kamiro::vector
