/*
 * Turns a picture into weighted Lab points by two independent routes. colourHistogram sums the
 * pixels of sampled rows in one CellSums per colour cell and converts each occupied cell's mean.
 * colourSample takes single pixels at a fixed stride, sorts them and counts the equal ones. Both
 * step three bytes a pixel, so the picture must already be 24-bit.
 */
#include "colour_histogram.h"

#include <algorithm>

namespace kamiro {

namespace {

struct CellSums {
    std::uint64_t pixels = 0;
    std::uint64_t red = 0;
    std::uint64_t green = 0;
    std::uint64_t blue = 0;
};

}  // namespace

std::vector<WeightedColour> colourHistogram(const Bitmap& picture, int bits,
                                            std::int64_t maxPixels) {
    // 4 bits give shift 4 and 4096 cells below.
    const int shift = 8 - std::clamp(bits, 1, 8);
    const int cellBits = 8 - shift;
    std::vector<CellSums> cells(std::size_t{1} << (3 * cellBits));
    const int width = picture.width();
    const int height = picture.height();
    const std::int64_t pixels = std::int64_t{width} * height;
    // Rounded up: 4000 by 3000 pixels with a limit of 1,000,000 give step 12, so rows 6, 18, 30
    // and on, 250 in all. The cap at the height leaves at least one row to read.
    const int rowStep = static_cast<int>(std::clamp<std::int64_t>(
        maxPixels > 0 ? (pixels + maxPixels - 1) / maxPixels : 1, 1, std::max(height, 1)));
    // The sampled rows sit in the middle of their steps, not all at the top.
    for (int y = rowStep / 2; y < height; y += rowStep) {
        const std::uint8_t* p = picture.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // At 4 bits, red 255, green 128, blue 16 give 15 * 256 + 8 * 16 + 1 = 3969.
            const std::size_t key = (std::size_t{p[2]} >> shift << (2 * cellBits)) |
                                    (std::size_t{p[1]} >> shift << cellBits) | (p[0] >> shift);
            CellSums& cell = cells[key];
            ++cell.pixels;
            cell.red += p[2];
            cell.green += p[1];
            cell.blue += p[0];
        }
    }
    std::vector<WeightedColour> colours;
    for (const CellSums& cell : cells) {
        if (cell.pixels == 0) {
            continue;
        }
        const auto n = static_cast<double>(cell.pixels);
        colours.push_back(
            {labOfChannels(static_cast<double>(cell.red) / n, static_cast<double>(cell.green) / n,
                           static_cast<double>(cell.blue) / n),
             n});
    }
    return colours;
}

std::vector<WeightedColour> colourSample(const Bitmap& picture, std::int64_t maxPixels) {
    const std::int64_t pixels = std::int64_t{picture.width()} * picture.height();
    const std::int64_t step = maxPixels > 0 ? std::max<std::int64_t>(1, pixels / maxPixels) : 1;
    std::vector<std::uint32_t> taken;
    taken.reserve(static_cast<std::size_t>(std::min(pixels, maxPixels + 1)));
    // Pixel i of the picture in reading order, every step-th from the middle of the first step.
    for (std::int64_t i = step / 2; i < pixels; i += step) {
        // At width 100, i = 250 is column 50 of row 2.
        const std::uint8_t* p = picture.row(static_cast<int>(i / picture.width())) +
                                3 * static_cast<std::size_t>(i % picture.width());
        taken.push_back(pixelValue(p));
    }
    // Brings equal colours together for the run count: 5, 5, 9 give weights 2 and 1.
    std::sort(taken.begin(), taken.end());
    std::vector<WeightedColour> colours;
    for (std::size_t i = 0; i < taken.size();) {
        std::size_t end = i;
        while (end < taken.size() && taken[end] == taken[i]) {
            ++end;
        }
        colours.push_back({labOf(taken[i]), static_cast<double>(end - i)});
        i = end;
    }
    return colours;
}

}  // namespace kamiro
