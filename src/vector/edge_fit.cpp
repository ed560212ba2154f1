#include "vector/edge_fit.h"

#include <algorithm>
#include <cmath>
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

// How far a rounded corner may cut inside the polygon, in quarter pixels.
// A stretch of short runs this long in all (pixels) or shorter keeps the pixel edges.
constexpr int kSmallFeature = 8;

constexpr double kBendDeviation = 2.0;
constexpr bool kMidpointsOnly = true;

// A polygon vertex and the curve that rounds it off: from `in` on the side before it to `out` on
// the side after it, bent towards it. Where the vertex stays a corner, in and out are the vertex.
struct Bend {
    Point in;
    Point at;
    Point out;
    bool curved;
};

std::int64_t gcd(std::int64_t a, std::int64_t b) {
    while (b != 0) {
        const std::int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// The curve reaches along each side as far as it may while its middle keeps within
// kBendDeviation of the vertex, at most to the side's middle (where the next curve begins), and
// only to points of the quarter grid that lie on the side, so the sides stay straight.
Bend bendAt(const Point& prev, const Point& at, const Point& next) {
    const std::int64_t ax = prev.x - at.x;
    const std::int64_t ay = prev.y - at.y;
    const std::int64_t bx = next.x - at.x;
    const std::int64_t by = next.y - at.y;
    // A right angle or sharper stays a corner; so does a vertex the sides run straight through.
    if (ax * by - ay * bx == 0 || ax * bx + ay * by >= 0) {
        return {at, at, at, false};
    }
    const std::int64_t ga = gcd(std::abs(ax), std::abs(ay));
    const std::int64_t gb = gcd(std::abs(bx), std::abs(by));
    const double la = std::hypot(static_cast<double>(ax), static_cast<double>(ay));
    const double lb = std::hypot(static_cast<double>(bx), static_cast<double>(by));
    const double sx = ax / la + bx / lb;
    const double sy = ay / la + by / lb;
    const double reach = 4 * kBendDeviation / std::hypot(sx, sy);
    std::int64_t ka = std::min<std::int64_t>(ga / 2, static_cast<std::int64_t>(reach / (la / ga)));
    std::int64_t kb = std::min<std::int64_t>(gb / 2, static_cast<std::int64_t>(reach / (lb / gb)));
    if (kMidpointsOnly && (ka < ga / 2 || kb < gb / 2)) {
        return {at, at, at, false};
    }
    while (ka > 0 && kb > 0) {
        const std::int64_t ex = ka * (ax / ga) + kb * (bx / gb);
        const std::int64_t ey = ka * (ay / ga) + kb * (by / gb);
        if (static_cast<double>(ex * ex + ey * ey) <= 16 * kBendDeviation * kBendDeviation) {
            break;
        }
        if (ka * la / ga > kb * lb / gb) {
            --ka;
        } else {
            --kb;
        }
    }
    if (ka == 0 || kb == 0) {
        return {at, at, at, false};
    }
    return {{static_cast<std::int32_t>(at.x + ka * (ax / ga)),
             static_cast<std::int32_t>(at.y + ka * (ay / ga))},
            at,
            {static_cast<std::int32_t>(at.x + kb * (bx / gb)),
             static_cast<std::int32_t>(at.y + kb * (by / gb))},
            true};
}

void emit(const Bend& b, Outline& outline) {
    outline.lineTo(b.in);
    if (b.curved) {
        outline.curveTo(b.at, b.out);
    }
}

// Small features keep the pixel edges: a pixel or two stays a square, not a lens. So does a stretch
// of short runs whose polygon saves no side over them.
bool keepPixelEdges(std::span<const CycleCorner> c, bool closed, std::size_t sides) {
    const std::size_t runs = closed ? c.size() : c.size() - 1;
    int length = 0;
    for (std::size_t i = 0; i < runs; ++i) {
        const int run = runLength(c[i], c[(i + 1) % c.size()]);
        if (run >= kPinnedRun) {
            return false;
        }
        length += run;
    }
    return length <= kSmallFeature || sides + (closed ? 1 : 0) >= runs;
}

// A stretch between two pinned corners: its polygon, every inner vertex rounded.
void smoothStretch(std::span<const CycleCorner> c, Outline& outline) {
    if (c.size() == 2) {
        outline.lineTo(quarters(c[1]));
        return;
    }
    thread_local std::vector<Point> v;
    fitPolygon(c, false, v);
    if (keepPixelEdges(c, false, v.size() - 1)) {
        for (std::size_t i = 1; i < c.size(); ++i) {
            outline.lineTo(quarters(c[i]));
        }
        return;
    }
    for (Point& p : v) {
        p = {2 * p.x, 2 * p.y};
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
    fitPolygon(c, true, v);
    v.pop_back();
    const std::size_t n = v.size();
    if (n < 3 || keepPixelEdges(c, true, n)) {
        outline.start = quarters(c[0]);
        for (std::size_t i = 1; i < c.size(); ++i) {
            outline.lineTo(quarters(c[i]));
        }
        outline.lineTo(outline.start);
        return;
    }
    for (Point& p : v) {
        p = {2 * p.x, 2 * p.y};
    }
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
