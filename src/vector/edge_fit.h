#pragma once
// One edge of the boundary graph as pieces of an outline. An edge is fitted from its own corners
// only, always in the same direction, so both faces beside it get the very same pieces (one of
// them reversed) and no seam can open between them.
//
// Exact: the pixel edges themselves. Smooth: the fewest-sided polygon that keeps every pixel
// beside the edge on its side (edge_polygon.h), its vertices rounded off by quadratic pieces that
// cut no more than a quarter pixel inside it. Right angles between two runs of kSharpRun pixels or
// more stay sharp, as do junctions and the picture's corners, so mosaic tiles, the frame and the
// border keep their corners.

#include <span>

#include "vector/boundary_walk.h"
#include "vector/outline.h"

namespace kamiro::vector {

inline constexpr int kSharpRun = 3;  // both runs at least this long: the corner stays

// Appends the edge through corners (whose consecutive corners lie on one grid line) to outline,
// whose end is the first corner. closed: the corners go round (the last joins the first, which is
// then the outline's start) and no corner is pinned.
void fitEdge(std::span<const CycleCorner> corners, bool closed, TraceMode mode, Outline& outline);

}  // namespace kamiro::vector
