// No outline crosses itself: cutters and renderers need every subpath to be a simple closed
// curve. An outline may touch itself at a point (a face joined through a diagonal corner passes
// it twice) but never cross over.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixture_table.h"
#include "vector/poster_trace.h"
#include "vector_fixtures.h"

namespace kamiro::vector {
namespace {

struct Segment {
    double x0, y0, x1, y1;
};

// The outline as straight segments, each quadratic piece cut into eight.
std::vector<Segment> segmentsOf(const Outline& outline) {
    std::vector<Segment> out;
    Point from = outline.start;
    for (const Piece& piece : outline.pieces) {
        if (!piece.curved) {
            out.push_back({double(from.x), double(from.y), double(piece.to.x), double(piece.to.y)});
        } else {
            constexpr int kSteps = 8;
            double px = from.x;
            double py = from.y;
            for (int i = 1; i <= kSteps; ++i) {
                const double t = double(i) / kSteps;
                const double a = (1 - t) * (1 - t);
                const double b = 2 * t * (1 - t);
                const double c = t * t;
                const double x = a * from.x + b * piece.control.x + c * piece.to.x;
                const double y = a * from.y + b * piece.control.y + c * piece.to.y;
                out.push_back({px, py, x, y});
                px = x;
                py = y;
            }
        }
        from = piece.to;
    }
    return out;
}

double side(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether the two segments cross at a point inside both: touching ends or lying along each other
// is no crossing.
bool cross(const Segment& s, const Segment& t) {
    const double a = side(s.x0, s.y0, s.x1, s.y1, t.x0, t.y0);
    const double b = side(s.x0, s.y0, s.x1, s.y1, t.x1, t.y1);
    const double c = side(t.x0, t.y0, t.x1, t.y1, s.x0, s.y0);
    const double d = side(t.x0, t.y0, t.x1, t.y1, s.x1, s.y1);
    constexpr double kEps = 1e-9;
    return ((a > kEps && b < -kEps) || (a < -kEps && b > kEps)) &&
           ((c > kEps && d < -kEps) || (c < -kEps && d > kEps));
}

// The number of outlines of the trace that cross themselves.
int crossingOutlines(const Bitmap& poster, TraceMode mode, PixelColour outlineColour) {
    PosterTrace trace(poster, mode, PosterTrace::kMostCracksAFace, outlineColour);
    int crossing = 0;
    for (const std::size_t colour : trace.layers()) {
        trace.forEachOutline(colour, [&](const Outline& outline, bool) {
            const std::vector<Segment> segments = segmentsOf(outline);
            bool crosses = false;
            for (std::size_t i = 0; i < segments.size() && !crosses; ++i) {
                for (std::size_t j = i + 2; j < segments.size() && !crosses; ++j) {
                    crosses = cross(segments[i], segments[j]);
                }
            }
            crossing += crosses;
        });
    }
    return crossing;
}

TEST(SimpleOutlines, NoOutlineCrossesItself) {
    std::vector<Bitmap> posters;
    for (const auto& fixture : testing::fixtures()) {
        posters.push_back(testing::posterOf(fixture.rows));
    }
    // Noise of three colours: diagonal corners and checkerboards everywhere.
    Bitmap noise(41, 29);
    std::uint32_t state = 5;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            testing::setPixel(noise, x, y, 0x7F3F1Fu * ((state >> 24) % 3));
        }
    }
    posters.push_back(std::move(noise));
    for (std::size_t p = 0; p < posters.size(); ++p) {
        const Bitmap& poster = posters[p];
        for (const PixelColour outline : {kOutside, testing::at(poster, 0, 0)}) {
            for (const TraceMode mode : {TraceMode::Exact, TraceMode::Smooth}) {
                SCOPED_TRACE(::testing::Message()
                             << "poster " << p << ", outline " << std::hex << outline
                             << (mode == TraceMode::Exact ? ", exact" : ", smooth"));
                EXPECT_EQ(crossingOutlines(poster, mode, outline), 0);
            }
        }
    }
}

}  // namespace
}  // namespace kamiro::vector
