#pragma once
// A picture's colours as weighted points: the pixels of a sample of its rows, gathered into
// cells of a few upper bits a channel, each cell standing for the mean of its pixels. What the
// best palette and the choice among file colours are computed on, instead of every pixel.

#include <cstdint>
#include <vector>

#include "cielab.h"
#include "platform/bitmap.h"

namespace kamiro {

struct WeightedColour {
    Lab lab;
    double weight = 0;  // the pixels it stands for
};

// The occupied cells of bits bits a channel (1..8), in the order of their cell keys. Rows are
// sampled evenly so that about maxPixels pixels are read (every row for a smaller picture); the
// sample depends on nothing but the picture's size.
std::vector<WeightedColour> colourHistogram(const Bitmap& picture, int bits,
                                            std::int64_t maxPixels);

// The distinct colours of about maxPixels pixels, taken evenly from the picture's rows and
// columns, each weighted by how often it was taken, in the order of their RGB values: finer than
// the cells, for a last look at the picture's colours as they are.
std::vector<WeightedColour> colourSample(const Bitmap& picture, std::int64_t maxPixels);

}  // namespace kamiro
