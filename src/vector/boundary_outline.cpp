/*
 * Turns the corners of one boundary into a single outline of lines and curves. The cycle is cut at
 * its junctions, and each stretch is fitted in the direction fittedForward picks, then appended in
 * walking order, backwards where the two directions differ. That direction depends on the corners
 * alone, so the faces on both sides of an edge fit the same corners in the same order. In Smooth
 * mode a FittedEdges can carry the fitted pieces from one face's call to the other's. The
 * thread_local buffers are scratch space, refilled before use.
 */
#include "vector/boundary_outline.h"

#include <tuple>
#include <vector>

#include "vector/edge_fit.h"

namespace kamiro::vector {

namespace {

// Orders the ends of an edge by row, then column, then the direction of the first step away from
// that end.
auto leaving(const CycleCorner& from, const CycleCorner& to) {
    return std::tuple(from.y, from.x, direction(from, to));
}

// Appends the pieces of part backwards: from its end to its start.
void appendReversed(const Outline& part, Outline& outline) {
    // A piece stores only its end, so backwards it runs to the end of the piece before it, or to
    // part.start for the first. A start A with pieces to B and C is written as to B, then to A;
    // the outline must already stand at C. A curve keeps its control point.
    for (std::size_t i = part.pieces.size(); i-- > 0;) {
        const Point to = i > 0 ? part.pieces[i - 1].to : part.start;
        if (part.pieces[i].curved) {
            outline.curveTo(part.pieces[i].control, to);
        } else {
            outline.lineTo(to);
        }
    }
}

Point quarters(const CycleCorner& c) {
    return {c.x * kQuarters, c.y * kQuarters};
}

// Appends the pieces of part as they are.
void appendForward(const Outline& part, Outline& outline) {
    for (const Piece& p : part.pieces) {
        if (p.curved) {
            outline.curveTo(p.control, p.to);
        } else {
            outline.lineTo(p.to);
        }
    }
}

// What to do with an edge (given as the boundary walks it) in this mode.
FittedEdges::Use useOf(std::span<const CycleCorner> walked, TraceMode mode,
                       const FittedEdges* edges) {
    // Edges are shared in Smooth mode only; in other modes each face fits its own.
    return edges != nullptr && mode == TraceMode::Smooth ? edges->use(walked)
                                                         : FittedEdges::Use::Fit;
}

// The edge (given in its fitted direction) fitted into part, or taken from the kept edges where
// the face on its other side fitted it.
void fitInto(std::span<const CycleCorner> edge, bool closed, TraceMode mode, FittedEdges::Use use,
             FittedEdges* edges, Outline& part) {
    // The key is made from the edge in its fitted direction, so both faces look it up with the
    // same corners in the same order.
    const std::uint64_t key = use != FittedEdges::Use::Fit ? FittedEdges::key(edge) : 0;
    // When the kept edge cannot be taken, it is fitted here after all.
    if (use == FittedEdges::Use::Take && edges->take(key, part)) {
        return;
    }
    part.clear();
    part.start = quarters(edge[0]);
    fitEdge(edge, closed, mode, part);
    if (use == FittedEdges::Use::FitAndKeep) {
        edges->keep(key, part);
    }
}

// A boundary without junctions is one closed edge, fitted from its top-left corner.
void closedOutline(std::span<const CycleCorner> cycle, TraceMode mode, FittedEdges* edges,
                   Outline& outline) {
    const std::size_t m = cycle.size();
    std::size_t first = 0;
    for (std::size_t i = 1; i < m; ++i) {
        if (std::tie(cycle[i].y, cycle[i].x) < std::tie(cycle[first].y, cycle[first].x)) {
            first = i;
        }
    }
    // Both neighbours of the top-left corner lie to its right or below it. If the walk leaves to
    // the right (0) and came from below (1), it is kept; a walk that leaves downwards is reversed.
    // An outer boundary and a hole along the same cracks thus give the same order.
    const bool forward = direction(cycle[first], cycle[(first + 1) % m]) <
                         direction(cycle[first], cycle[(first + m - 1) % m]);
    thread_local std::vector<CycleCorner> ordered;
    ordered.clear();
    for (std::size_t i = 0; i < m; ++i) {
        // With m = 4 and first = 1 this lists corners 1, 2, 3, 0 forwards and 1, 0, 3, 2
        // backwards.
        ordered.push_back(cycle[forward ? (first + i) % m : (first + m - i) % m]);
    }
    outline.clear();
    const FittedEdges::Use use = useOf(cycle, mode, edges);
    if (forward && use == FittedEdges::Use::Fit) {
        fitEdge(ordered, true, mode, outline);
        return;
    }
    thread_local Outline part;
    fitInto(ordered, true, mode, use, edges, part);
    // One start serves both directions, which relies on a closed edge ending where it starts.
    outline.start = part.start;
    if (forward) {
        appendForward(part, outline);
    } else {
        appendReversed(part, outline);
    }
}

}  // namespace

// The edge needs at least two corners. One from (4, 9) to (7, 3) is fitted from its last corner,
// since row 3 comes before row 9. When both ends are the same junction, the direction of the first
// step decides.
bool fittedForward(std::span<const CycleCorner> edge) {
    return leaving(edge.front(), edge[1]) <= leaving(edge.back(), edge[edge.size() - 2]);
}

void outlineOf(std::span<const CycleCorner> cycle, TraceMode mode, FittedEdges* edges,
               Outline& outline) {
    const std::size_t m = cycle.size();
    std::size_t j0 = 0;
    while (j0 < m && !cycle[j0].junction) {
        ++j0;
    }
    if (j0 == m) {
        closedOutline(cycle, mode, edges, outline);
        return;
    }
    // The boundary from its first junction round to it again.
    thread_local std::vector<CycleCorner> round;
    round.clear();
    // The first junction is listed again at the end, so the last edge is closed like the others:
    // with m = 5 and j0 = 2 the order is 2, 3, 4, 0, 1, 2.
    for (std::size_t i = 0; i <= m; ++i) {
        round.push_back(cycle[(j0 + i) % m]);
    }
    outline.clear();
    outline.start = quarters(round[0]);
    thread_local std::vector<CycleCorner> backwards;
    thread_local Outline part;
    std::size_t from = 0;
    for (std::size_t i = 1; i < round.size(); ++i) {
        if (!round[i].junction) {
            continue;
        }
        // Both end junctions belong to the edge, hence the + 1.
        const std::span<const CycleCorner> edge(round.data() + from, i - from + 1);
        const FittedEdges::Use use = useOf(edge, mode, edges);
        if (!fittedForward(edge)) {
            backwards.assign(edge.rbegin(), edge.rend());
            fitInto(backwards, false, mode, use, edges, part);
            appendReversed(part, outline);
        } else if (use != FittedEdges::Use::Fit) {
            fitInto(edge, false, mode, use, edges, part);
            appendForward(part, outline);
        } else {
            // Needing neither reversal nor keeping, the pieces go straight into the outline, which
            // already stands at the edge's first corner.
            fitEdge(edge, false, mode, outline);
        }
        from = i;
    }
}

}  // namespace kamiro::vector
