#pragma once
// The window's side of the poster look and the palette roads: the values smoothing and the
// smallest area start at for a picture, and what the status bar adds after a run.

#include <cstdint>
#include <string>

#include "pipeline/run.h"

namespace kamiro {

// Both grow with the cube root of the picture's size, which keeps them near the values that suit
// photographs: a large photograph needs more than a small one, though not in proportion to its
// pixels, since its detail grows with it.
// The smoothing's reach a picture of width x height starts at when Smoothing is first switched
// on: the cube root of its megapixels, rounded, from 1 to 20 (2 from 3.4 MP, 3 from 15.6 MP).
int startingSmoothReach(int width, int height);

// The smallest area such a picture starts at: 16 pixels at 0.3 megapixels, times the cube root
// of how many times larger it is, rounded to the nearest power of two from 2 (64 at 12 to 48 MP).
int startingMinArea(int width, int height);

// What follows the run's final text: the areas merged when the smallest area was on, then the
// palette that made the colours when one did (paletteFileName for file colours). Empty for a
// run without either.
std::string posterLookText(const RunSettings& settings, std::int64_t areasMerged,
                           const std::string& paletteFileName);

}  // namespace kamiro
