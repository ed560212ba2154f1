#pragma once
// A boundary of a face as one closed outline: cut at its junctions into the edges of the
// boundary graph, each edge fitted in its own fixed direction (from the end nearer the picture's
// top, then left) and reversed where the boundary runs the other way.

#include <span>

#include "vector/boundary_walk.h"
#include "vector/fitted_edges.h"
#include "vector/outline.h"

namespace kamiro::vector {

// cycle: the corners of one boundary as BoundaryWalk::walk gives them. edges: where smooth edges
// fitted for one face are kept for the face on their other side; none to fit every edge here.
void outlineOf(std::span<const CycleCorner> cycle, TraceMode mode, FittedEdges* edges,
               Outline& outline);

// The fixed direction of an edge: true when it is fitted from its first corner to its last.
bool fittedForward(std::span<const CycleCorner> edge);

}  // namespace kamiro::vector
