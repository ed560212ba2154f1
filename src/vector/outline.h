#pragma once
// The closed outline of one boundary as the writers draw it: a start point and straight or
// quadratic pieces, in quarter pixels so that every point the tracing makes is exact.

#include <cstdint>
#include <vector>

namespace kamiro::vector {

inline constexpr int kQuarters = 4;  // units of an outline coordinate per pixel

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};

// A straight piece to `to`, or a quadratic one bent towards `control`.
struct Piece {
    bool curved = false;
    Point control;
    Point to;
};

struct Outline {
    Point start;
    std::vector<Piece> pieces;  // the last one ends at start

    void clear() { pieces.clear(); }
    // Appends a straight piece, lengthening the last one when it runs on in the same direction.
    void lineTo(Point to);
    void curveTo(Point control, Point to);
    Point end() const { return pieces.empty() ? start : pieces.back().to; }
};

enum class TraceMode { Exact, Smooth };

}  // namespace kamiro::vector
