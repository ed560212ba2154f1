#pragma once
// The fewest-sided polygon along a stretch of boundary, in half pixels, and among those the one
// nearest the boundary. Each side keeps the centres of the pixels on the boundary's two sides on
// their own sides, or passes them by no more than an eighth of a pixel (strictly near its start),
// so drawn without antialiasing it gives nearly every pixel its colour back and it strays no more
// than five eighths of a pixel from the boundary. The vertices are corners of the boundary or the
// middles of its runs. A run of kLongRun pixels or more stays straight but for a pixel at each end
// where it turns, and so does a run of kPinnedRun or more that ends at a junction or a kept corner
// (the edge of a tile, a frame or a shape), where a shorter run in a staircase is part of a slope.

#include <span>
#include <vector>

#include "vector/boundary_walk.h"
#include "vector/outline.h"

namespace kamiro::vector {

inline constexpr int kLongRun = 8;    // a run at least this long keeps its straight middle
inline constexpr int kPinnedRun = 5;  // the same for a run from a junction or a kept corner

// corners: the stretch's corners, consecutive ones on one grid line. Open: from the first to the
// last, both kept as vertices. Closed: the corners go round (the last joins the first) and the
// polygon goes round as well; its first vertex is then also its last.
void fitPolygon(std::span<const CycleCorner> corners, bool closed, std::vector<Point>& vertices);

}  // namespace kamiro::vector
