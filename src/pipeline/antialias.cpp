#include "antialias.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pixel_area.h"
#include "row_pipeline.h"
#include "soften_stage.h"

namespace kamiro {

namespace pipeline_detail {

PullTable::PullTable(int strength) : values_(256 * 256) {
    for (int p = 0; p < 256; ++p) {
        for (int n = 0; n < 256; ++n) {
            values_[static_cast<std::size_t>(p * 256 + n)] = pulledChannel(p, n, strength);
        }
    }
}

namespace {

inline std::uint32_t valueOf(const std::uint8_t* pixel) {
    return pixel[0] | (static_cast<std::uint32_t>(pixel[1]) << 8) |
           (static_cast<std::uint32_t>(pixel[2]) << 16);
}

// Most neighbours of a posterized picture equal their centre: one comparison of the three
// bytes as a number settles those.
inline void pull(std::uint8_t* neighbour, const std::uint8_t centre[3], std::uint32_t centreValue,
                 const PullTable& table) {
    if (valueOf(neighbour) == centreValue) {
        return;
    }
    for (int c = 0; c < 3; ++c) {
        neighbour[c] = table(centre[c], neighbour[c]);
    }
}

void softenPixel(std::uint8_t* row, std::uint8_t* above, std::uint8_t* below, int width, int x,
                 const PullTable& table) {
    const std::uint8_t* centreNow = pixelAt(row, x);
    const std::uint8_t centre[3] = {centreNow[0], centreNow[1], centreNow[2]};
    const std::uint32_t centreValue = valueOf(centre);
    pull(pixelAt(row, x - 1), centre, centreValue, table);
    pull(pixelAt(row, x <= width - 2 ? x + 1 : 0), centre, centreValue, table);
    pull(pixelAt(above, x), centre, centreValue, table);
    pull(pixelAt(below, x), centre, centreValue, table);
}

// Centres x .. x + count - 1 change nothing when they, the pixels left and right of them and
// the pixels above and below them all have one colour, as most of a poster has.
bool quietSpan(const std::uint8_t* row, const std::uint8_t* above, const std::uint8_t* below, int x,
               int count) {
    const std::uint8_t* first = pixelAt(row, x - 1);
    const std::size_t bytes = 3 * static_cast<std::size_t>(count);
    // Each byte equal to the one three places on: pixels x - 1 .. x + count all alike.
    return std::memcmp(first, first + 3, bytes + 3) == 0 &&
           std::memcmp(pixelAt(above, x), pixelAt(row, x), bytes) == 0 &&
           std::memcmp(pixelAt(below, x), pixelAt(row, x), bytes) == 0;
}

}  // namespace

void antialiasRow(std::uint8_t* row, std::uint8_t* above, std::uint8_t* below, int width,
                  const PullTable& table) {
    constexpr int kSpan = 32;
    for (int x = 1; x < width;) {
        const int end = std::min(width, x + kSpan);
        // The last centre pulls pixel 0 as its right neighbour: never part of a quiet span.
        if (end <= width - 1 && quietSpan(row, above, below, x, end - x)) {
            x = end;
            continue;
        }
        for (; x < end; ++x) {
            softenPixel(row, above, below, width, x, table);
        }
    }
}

}  // namespace pipeline_detail

std::uint8_t pulledChannel(int p, int n, int strength) {
    // The exact value is (p·(s + 50) + 50·(n − p)) / (s + 50); its numerator is p·s + 50·n ≥ 0,
    // so plain integer division floors it.
    const std::int64_t denominator = static_cast<std::int64_t>(strength) + 50;
    const std::int64_t numerator = static_cast<std::int64_t>(p) * strength + 50 * std::int64_t{n};
    std::int64_t value = numerator / denominator;
    const std::int64_t twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && value % 2 != 0)) {
        ++value;
    }
    return static_cast<std::uint8_t>(value);
}

// Every row of the softening pulled, with no frame after it: the view is softened whole.
void antialias(Bitmap& view, int width, int height, int strength) {
    SoftenStage stage(view, width, height, strength, false);
    RowPipeline rows(height);
    rows.add(stage);
    rows.ready(0, height);
}

}  // namespace kamiro
