#include "vector/edge_fit.h"

#include <cstdlib>
#include <vector>

namespace kamiro::vector {

namespace {

Point quarters(const CycleCorner& c) {
    return {c.x * kQuarters, c.y * kQuarters};
}

int runLength(const CycleCorner& a, const CycleCorner& b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

// The points the smooth curve is bent at, in half pixels, for the run from a to b: its middle,
// or for a longer run two points a pixel in from its ends, so that the run between them stays
// straight and no cut across a corner strays more than half a pixel from it.
void addRunPoints(const CycleCorner& a, const CycleCorner& b, std::vector<Point>& points) {
    if (runLength(a, b) >= kLongRun) {
        const int ux = sign(b.x - a.x);
        const int uy = sign(b.y - a.y);
        points.push_back({2 * (a.x + ux), 2 * (a.y + uy)});
        points.push_back({2 * (b.x - ux), 2 * (b.y - uy)});
    } else {
        points.push_back({a.x + b.x, a.y + b.y});
    }
}

// The middle of two half-pixel points, in quarter pixels.
Point middle(const Point& a, const Point& b) {
    return {a.x + b.x, a.y + b.y};
}

Point doubled(const Point& p) {
    return {2 * p.x, 2 * p.y};
}

// From the middle of one side of the bending polygon to the middle of the next, bent towards
// their shared point; a straight piece where the three lie on one line.
void bend(const Point& from, const Point& at, const Point& to, Outline& outline) {
    const std::int64_t cross = static_cast<std::int64_t>(at.x - from.x) * (to.y - at.y) -
                               static_cast<std::int64_t>(at.y - from.y) * (to.x - at.x);
    if (cross == 0) {
        outline.lineTo(to);
    } else {
        outline.curveTo(at, to);
    }
}

// A stretch between two pinned corners whose inner corners are all rounded off.
void smoothStretch(std::span<const CycleCorner> c, Outline& outline) {
    if (c.size() == 2) {
        outline.lineTo(quarters(c[1]));
        return;
    }
    thread_local std::vector<Point> points;
    points.clear();
    points.push_back({2 * c.front().x, 2 * c.front().y});
    for (std::size_t j = 1; j < c.size(); ++j) {
        addRunPoints(c[j - 1], c[j], points);
    }
    points.push_back({2 * c.back().x, 2 * c.back().y});
    outline.lineTo(middle(points[0], points[1]));
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        bend(middle(points[i - 1], points[i]), doubled(points[i]),
             middle(points[i], points[i + 1]), outline);
    }
    outline.lineTo(doubled(points.back()));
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

// A closed edge without a corner to keep: one curve all round.
void smoothRound(std::span<const CycleCorner> c, Outline& outline) {
    thread_local std::vector<Point> points;
    points.clear();
    for (std::size_t j = 0; j < c.size(); ++j) {
        addRunPoints(c[j], c[(j + 1) % c.size()], points);
    }
    const std::size_t n = points.size();
    outline.start = middle(points[n - 1], points[0]);
    for (std::size_t i = 0; i < n; ++i) {
        bend(middle(points[(i + n - 1) % n], points[i]), doubled(points[i]),
             middle(points[i], points[(i + 1) % n]), outline);
    }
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
