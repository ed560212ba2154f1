#pragma once
// Antialiasing: hard colour steps, above all one-pixel outlines, become ramps. Every pixel pulls
// its four direct neighbours part of the way towards its own colour.

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace kamiro {

// The value a neighbour channel n takes from a centre channel p at the given strength (s ≥ 0):
// p + (n − p) · 50 / (s + 50), rounded to the nearest integer, halves to the even one.
std::uint8_t pulledChannel(int p, int n, int strength);

// Works in place on the first width × height pixels of a 24-bit picture, rows top to bottom and
// columns 1 to width − 1 as centres, each pulling its left, right, upper and lower neighbour in
// that order (the picture wraps around at every edge). Changes are visible to later centres.
// A picture with fewer than height rows raises "Scan line index out of range" before any change;
// a negative strength is refused.
void antialias(Bitmap& view, int width, int height, int strength);

namespace pipeline_detail {

// The new neighbour value for every pair (centre, neighbour), built once per picture so the
// pixel loop is a table look-up.
class PullTable {
  public:
    explicit PullTable(int strength);
    std::uint8_t operator()(std::uint8_t p, std::uint8_t n) const { return values_[p * 256u + n]; }

  private:
    std::vector<std::uint8_t> values_;
};

// The centres 1 .. width - 1 of one row, with the rows above and below it (as they wrap).
void antialiasRow(std::uint8_t* row, std::uint8_t* above, std::uint8_t* below, int width,
                  const PullTable& table);

}  // namespace pipeline_detail

}  // namespace kamiro
