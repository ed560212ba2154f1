#include "vector/boundary_outline.h"

#include <tuple>
#include <vector>

#include "vector/edge_fit.h"

namespace kamiro::vector {

namespace {

int direction(const CycleCorner& from, const CycleCorner& to) {
    if (to.x != from.x) {
        return to.x > from.x ? 0 : 2;
    }
    return to.y > from.y ? 1 : 3;
}

auto leaving(const CycleCorner& from, const CycleCorner& to) {
    return std::tuple(from.y, from.x, direction(from, to));
}

// Appends the pieces of part backwards: from its end to its start.
void appendReversed(const Outline& part, Outline& outline) {
    for (std::size_t i = part.pieces.size(); i-- > 0;) {
        const Point to = i > 0 ? part.pieces[i - 1].to : part.start;
        if (part.pieces[i].curved) {
            outline.curveTo(part.pieces[i].control, to);
        } else {
            outline.lineTo(to);
        }
    }
}

// A boundary without junctions is one closed edge, fitted from its top-left corner.
void closedOutline(std::span<const CycleCorner> cycle, TraceMode mode, Outline& outline) {
    const std::size_t m = cycle.size();
    std::size_t first = 0;
    for (std::size_t i = 1; i < m; ++i) {
        if (std::tie(cycle[i].y, cycle[i].x) < std::tie(cycle[first].y, cycle[first].x)) {
            first = i;
        }
    }
    const bool forward = direction(cycle[first], cycle[(first + 1) % m]) <
                         direction(cycle[first], cycle[(first + m - 1) % m]);
    thread_local std::vector<CycleCorner> ordered;
    ordered.clear();
    for (std::size_t i = 0; i < m; ++i) {
        ordered.push_back(cycle[forward ? (first + i) % m : (first + m - i) % m]);
    }
    outline.clear();
    if (forward) {
        fitEdge(ordered, true, mode, outline);
        return;
    }
    thread_local Outline part;
    part.clear();
    fitEdge(ordered, true, mode, part);
    outline.start = part.start;
    appendReversed(part, outline);
}

}  // namespace

bool fittedForward(std::span<const CycleCorner> edge) {
    return leaving(edge.front(), edge[1]) <= leaving(edge.back(), edge[edge.size() - 2]);
}

void outlineOf(std::span<const CycleCorner> cycle, TraceMode mode, Outline& outline) {
    const std::size_t m = cycle.size();
    std::size_t j0 = 0;
    while (j0 < m && !cycle[j0].junction) {
        ++j0;
    }
    if (j0 == m) {
        closedOutline(cycle, mode, outline);
        return;
    }
    // The boundary from its first junction round to it again.
    thread_local std::vector<CycleCorner> round;
    round.clear();
    for (std::size_t i = 0; i <= m; ++i) {
        round.push_back(cycle[(j0 + i) % m]);
    }
    outline.clear();
    outline.start = {round[0].x * kQuarters, round[0].y * kQuarters};
    thread_local std::vector<CycleCorner> backwards;
    thread_local Outline part;
    std::size_t from = 0;
    for (std::size_t i = 1; i < round.size(); ++i) {
        if (!round[i].junction) {
            continue;
        }
        const std::span<const CycleCorner> edge(round.data() + from, i - from + 1);
        if (fittedForward(edge)) {
            fitEdge(edge, false, mode, outline);
        } else {
            backwards.assign(edge.rbegin(), edge.rend());
            part.clear();
            part.start = {backwards[0].x * kQuarters, backwards[0].y * kQuarters};
            fitEdge(backwards, false, mode, part);
            appendReversed(part, outline);
        }
        from = i;
    }
}

}  // namespace kamiro::vector
