/*
 * Grows an outline piece by piece from its current end, merging straight pieces that run on.
 */
#include "vector/outline.h"

namespace kamiro::vector {

void Outline::lineTo(Point to) {
    const Point from = end();
    if (to == from) {
        return;
    }
    if (!pieces.empty() && !pieces.back().curved) {
        const Point before = pieces.size() >= 2 ? pieces[pieces.size() - 2].to : start;
        const std::int64_t ax = from.x - before.x;
        const std::int64_t ay = from.y - before.y;
        const std::int64_t bx = to.x - from.x;
        const std::int64_t by = to.y - from.y;
        // A zero cross product means the same line, a positive dot product the same way along it:
        // from (0,0) and (4,0), (8,0) lengthens the piece, but (2,0) turns back and gets its own.
        if (ax * by == ay * bx && ax * bx + ay * by > 0) {
            pieces.back().to = to;
            return;
        }
    }
    pieces.push_back({false, {}, to});
}

void Outline::curveTo(Point control, Point to) {
    pieces.push_back({true, control, to});
}

}  // namespace kamiro::vector
