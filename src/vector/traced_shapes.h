#pragma once
// Every colour's outlines of a trace, kept in memory: separations draw a colour on the proof, on
// its own plate and as the clip of the lighter plates' traps, in an order the trace's walk (each
// colour once, in the order of colours) does not give.

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "vector/outline.h"
#include "vector/poster_trace.h"

namespace kamiro::vector {

struct ColourShapes {
    PixelColour colour = 0;
    std::vector<Outline> outlines;
    std::vector<std::uint8_t> startsFace;  // by outline: whether it is a face's outer boundary
};

// The shapes of trace.layers(), in that order.
std::vector<ColourShapes> traceShapes(PosterTrace& trace);

// The positions in shapes of the colours in printing order, lightest first (lightestFirst).
std::vector<std::size_t> printingOrder(const std::vector<ColourShapes>& shapes);
// Which colours of a poster touch, at a side or a corner of their pixels: those a trap may grow
// under (the smooth trace moves a boundary by less than a pixel).
class ColourBorders {
  public:
    explicit ColourBorders(const Bitmap& poster);
    bool touch(PixelColour a, PixelColour b) const;

  private:
    std::unordered_set<std::uint64_t> pairs_;
};

// The shapes printed after the one at order[place] (the darker colours) that touch it.
std::vector<const ColourShapes*> darkerNeighbours(const std::vector<ColourShapes>& shapes,
                                                  const std::vector<std::size_t>& order,
                                                  std::size_t place, const ColourBorders& borders);

// What every sheet of a poster's separations is made from: the shapes of its trace, the order
// they are printed in, and, with a trap, which colours touch.
class SeparationPlates {
  public:
    SeparationPlates(PosterTrace& trace, const Bitmap& poster, bool trapped);

    const std::vector<ColourShapes>& shapes() const { return shapes_; }
    int count() const { return static_cast<int>(order_.size()); }
    // The plate at place (0: the lightest).
    const ColourShapes& plate(int place) const { return shapes_[order_[place]]; }
    // The darker shapes its trap grows under: none without a trap.
    std::vector<const ColourShapes*> trapUnder(int place) const;

  private:
    std::vector<ColourShapes> shapes_;
    std::vector<std::size_t> order_;
    std::optional<ColourBorders> borders_;
};

}  // namespace kamiro::vector
