/*
 * Converts between bitmaps and grids indexed as grid[y][x], so that tests can write pictures as
 * literals and compare whole results with one equality check.
 */
#pragma once
// Small pictures written as grids of RGB values, row by row from the top.

#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"

namespace kamiro::test {

using Grid = std::vector<std::vector<RgbValue>>;

inline Bitmap toBitmap(const Grid& grid) {
    const int height = static_cast<int>(grid.size());
    // An empty grid has no first row to measure. Otherwise that row sets the width, and later rows
    // must be at least as long.
    const int width = height == 0 ? 0 : static_cast<int>(grid[0].size());
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels take three bytes each, so column x starts at byte 3 * x.
            storePixel(bitmap.row(y) + 3 * x, grid[y][x]);
        }
    }
    return bitmap;
}

inline Grid toGrid(const Bitmap& bitmap) {
    Grid grid(bitmap.height(), std::vector<RgbValue>(bitmap.width()));
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            grid[y][x] = pixelValue(bitmap.row(y) + 3 * x);
        }
    }
    return grid;
}

inline Grid filledGrid(int width, int height, RgbValue color) {
    return Grid(height, std::vector<RgbValue>(width, color));
}

inline constexpr RgbValue grey(std::uint8_t v) {
    return rgb(v, v, v);
}

}  // namespace kamiro::test
