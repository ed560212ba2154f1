#include "vector/edge_fit.h"

#include <cstdlib>
#include <vector>

#include "vector/edge_polygon.h"

namespace kamiro::vector {

namespace {

Point quarters(const CycleCorner& c) {
    return {c.x * kQuarters, c.y * kQuarters};
}

int runLength(const CycleCorner& a, const CycleCorner& b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

// A stretch of short runs this long in all (pixels) or shorter keeps the pixel edges.
constexpr int kSmallFeature = 8;

// How far a rounded vertex may be cut off, in quarter pixels: half a pixel, so the curve stays
// within half a pixel of the vertex, which lies on the pixel boundary.
constexpr std::int64_t kBendDeviation = 2;

// A polygon vertex and the curve that rounds it off: from the middle of the side before it to the
// middle of the side after it, bent towards it, so that the curves of neighbouring vertices meet
// smoothly. Where the vertex stays a corner, in and out are the vertex.
struct Bend {
    Point in;
    Point at;
    Point out;
    bool curved;
};

// A right angle or sharper stays a corner, as does a turn whose curve would cut more than
// kBendDeviation off the vertex (long sides meeting at a marked angle).
Bend bendAt(const Point& prev, const Point& at, const Point& next) {
    const std::int64_t ax = prev.x - at.x;
    const std::int64_t ay = prev.y - at.y;
    const std::int64_t bx = next.x - at.x;
    const std::int64_t by = next.y - at.y;
    if (ax * by - ay * bx == 0 || ax * bx + ay * by >= 0) {
        return {at, at, at, false};
    }
    // The curve's middle lies (a + b) / 8 from the vertex.
    const std::int64_t ex = ax + bx;
    const std::int64_t ey = ay + by;
    if (ex * ex + ey * ey > 64 * kBendDeviation * kBendDeviation) {
        return {at, at, at, false};
    }
    // The vertices lie on the half-pixel grid, so the middles of the sides lie on the quarter one.
    return {{static_cast<std::int32_t>(at.x + ax / 2), static_cast<std::int32_t>(at.y + ay / 2)},
            at,
            {static_cast<std::int32_t>(at.x + bx / 2), static_cast<std::int32_t>(at.y + by / 2)},
            true};
}

void emit(const Bend& b, Outline& outline) {
    outline.lineTo(b.in);
    if (b.curved) {
        outline.curveTo(b.at, b.out);
    }
}

// The length of a stretch of short runs in pixels; none (-1) when a run is long.
int shortRunsLength(std::span<const CycleCorner> c, bool closed) {
    const std::size_t runs = closed ? c.size() : c.size() - 1;
    int length = 0;
    for (std::size_t i = 0; i < runs; ++i) {
        const int run = runLength(c[i], c[(i + 1) % c.size()]);
        if (run >= kPinnedRun) {
            return -1;
        }
        length += run;
    }
    return length;
}

// Small features keep the pixel edges: a pixel or two stays a square, not a lens. So does a stretch
// of short runs whose polygon saves no side over them.
bool smallFeature(std::span<const CycleCorner> c, bool closed) {
    const int length = shortRunsLength(c, closed);
    return length >= 0 && length <= kSmallFeature;
}

bool noSaving(std::span<const CycleCorner> c, bool closed, std::size_t sides) {
    const std::size_t runs = closed ? c.size() : c.size() - 1;
    return shortRunsLength(c, closed) >= 0 && sides + (closed ? 1 : 0) >= runs;
}

// The polygon of a stretch in quarter pixels (closed: without repeating its first vertex); false
// where the stretch keeps its pixel edges instead.
bool smoothPolygon(std::span<const CycleCorner> c, bool closed, std::vector<Point>& v) {
    if (smallFeature(c, closed)) {
        return false;
    }
    fitPolygon(c, closed, v);
    if (closed) {
        v.pop_back();
    }
    const std::size_t sides = closed ? v.size() : v.size() - 1;
    if ((closed && v.size() < 3) || noSaving(c, closed, sides)) {
        return false;
    }
    for (Point& p : v) {
        p = {2 * p.x, 2 * p.y};
    }
    return true;
}

// A stretch between two pinned corners: its polygon, every inner vertex rounded.
void smoothStretch(std::span<const CycleCorner> c, Outline& outline) {
    if (c.size() == 2) {
        outline.lineTo(quarters(c[1]));
        return;
    }
    thread_local std::vector<Point> v;
    if (!smoothPolygon(c, false, v)) {
        for (std::size_t i = 1; i < c.size(); ++i) {
            outline.lineTo(quarters(c[i]));
        }
        return;
    }
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        emit(bendAt(v[i - 1], v[i], v[i + 1]), outline);
    }
    outline.lineTo(v.back());
}

bool sharp(const CycleCorner& before, const CycleCorner& at, const CycleCorner& after) {
    return runLength(before, at) >= kSharpRun && runLength(at, after) >= kSharpRun;
}

// An open edge: split at its sharp corners, each stretch smoothed.
void smoothOpen(std::span<const CycleCorner> c, Outline& outline) {
    std::size_t from = 0;
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
        if (sharp(c[i - 1], c[i], c[i + 1])) {
            smoothStretch(c.subspan(from, i - from + 1), outline);
            from = i;
        }
    }
    smoothStretch(c.subspan(from), outline);
}

// A closed edge without a corner to keep: its polygon, every vertex rounded.
void smoothRound(std::span<const CycleCorner> c, Outline& outline) {
    thread_local std::vector<Point> v;
    if (!smoothPolygon(c, true, v)) {
        outline.start = quarters(c[0]);
        for (std::size_t i = 1; i < c.size(); ++i) {
            outline.lineTo(quarters(c[i]));
        }
        outline.lineTo(outline.start);
        return;
    }
    const std::size_t n = v.size();
    const Bend first = bendAt(v[n - 1], v[0], v[1 % n]);
    outline.start = first.out;
    for (std::size_t i = 1; i < n; ++i) {
        emit(bendAt(v[i - 1], v[i], v[(i + 1) % n]), outline);
    }
    emit(first, outline);
}

void smoothClosed(std::span<const CycleCorner> c, Outline& outline) {
    const std::size_t m = c.size();
    for (std::size_t s = 0; s < m; ++s) {
        if (sharp(c[(s + m - 1) % m], c[s], c[(s + 1) % m])) {
            // Go round from the sharp corner back to it, as an open edge.
            thread_local std::vector<CycleCorner> rotated;
            rotated.clear();
            for (std::size_t i = 0; i <= m; ++i) {
                rotated.push_back(c[(s + i) % m]);
            }
            outline.start = quarters(c[s]);
            smoothOpen(rotated, outline);
            return;
        }
    }
    smoothRound(c, outline);
}

}  // namespace

void fitEdge(std::span<const CycleCorner> corners, bool closed, TraceMode mode, Outline& outline) {
    if (closed && mode == TraceMode::Smooth) {
        smoothClosed(corners, outline);
        return;
    }
    if (closed) {
        outline.start = quarters(corners.front());
        for (std::size_t i = 1; i < corners.size(); ++i) {
            outline.lineTo(quarters(corners[i]));
        }
        outline.lineTo(outline.start);
        return;
    }
    if (mode == TraceMode::Smooth) {
        smoothOpen(corners, outline);
        return;
    }
    for (std::size_t i = 1; i < corners.size(); ++i) {
        outline.lineTo(quarters(corners[i]));
    }
}

}  // namespace kamiro::vector
