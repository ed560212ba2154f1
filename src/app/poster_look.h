#pragma once
// The window's side of the poster look and the palette roads: the values smoothing and the
// smallest area start at for a picture, and what the status bar adds after a run.

#include <cstdint>
#include <string>

#include "pipeline/run.h"

namespace kamiro {

// The smoothing's reach a picture of width x height starts at when Smoothing is first switched
// on: one pixel for every 4 megapixels, rounded, from 1 to 20.
int startingSmoothReach(int width, int height);

// The smallest area such a picture starts at: a 40,000th of its pixels, rounded to the nearest
// of 2, 5, 10, 20, 50, 100 ..., from 2 to 100000.
int startingMinArea(int width, int height);

// What follows the run's final text: the areas merged when the smallest area was on, then the
// palette that made the colours when one did (paletteFileName for file colours). Empty for a
// run without either.
std::string posterLookText(const RunSettings& settings, std::int64_t areasMerged,
                           const std::string& paletteFileName);

}  // namespace kamiro
