#include "smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pixel_area.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

// How far apart two pixels must be (the sum of their three channels' differences, 0..765) for
// the smoothing across them to fall to that over a distance of this many pixels more: large
// enough to flatten noise and texture, small enough to stop at the edges of objects.
constexpr double kRangeSpread = 0.35 * 255.0;
// The picture as it was is kept only as the differences between neighbours down the columns, a
// byte each: a third of the sum of the channels' differences, which loses nothing the weights can
// tell apart. The row pass comes first and reads the differences along the rows from the rows
// themselves before it changes them.
constexpr int kDifferenceSteps = 256;

using WeightTable = std::array<float, kDifferenceSteps>;

// The feedback between neighbours for every difference between them: one round of a row pass
// and a column pass whose spread is the reach. (More rounds of shorter spreads hide faint streaks
// along strong edges, but the reduction to a few colours that follows hides them as well.)
WeightTable weightsFor(int reach) {
    const double feedback = std::exp(-std::sqrt(2.0) / reach);
    WeightTable table{};
    for (int q = 0; q < kDifferenceSteps; ++q) {
        table[static_cast<std::size_t>(q)] =
            static_cast<float>(std::pow(feedback, 1.0 + reach / kRangeSpread * 3 * q));
    }
    return table;
}

std::uint8_t difference(const std::uint8_t* a, const std::uint8_t* b) {
    const int sum = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    return static_cast<std::uint8_t>((sum + 1) / 3);
}

// The difference of each pixel from the one above it, in the picture before any smoothing.
struct DownDifferences {
    int width = 0;
    std::vector<std::uint8_t> down;

    explicit DownDifferences(const Bitmap& picture) : width(picture.width()) {
        down.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(picture.height()));
        forEachRowBand(picture.height(), [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                std::uint8_t* d = down.data() + static_cast<std::size_t>(y) * width;
                if (y == 0) {
                    std::fill(d, d + width, 0);
                    continue;
                }
                const std::uint8_t* row = picture.row(y);
                const std::uint8_t* above = picture.row(y - 1);
                for (int x = 0; x < width; ++x) {
                    d[x] = difference(row + 3 * x, above + 3 * x);
                }
            }
        });
    }
    const std::uint8_t* row(int y) const {
        return down.data() + static_cast<std::size_t>(y) * width;
    }
};

// Every value is a weighted mean of the bytes it came from, so it stays within 0..255.
std::uint8_t rounded(float value) {
    return static_cast<std::uint8_t>(static_cast<int>(value + 0.5f));
}

// A block of lines smoothed side by side: value i of step k (a channel of one line at step k
// along the lines) sits at values[k * lane + i], its feedback from step k - 1 at the same place
// in weights. The lines go there and back together, so the inner loops run across the lines and
// the cores' vector units take them. Each step goes forward as it is loaded and back as it is
// stored, and every value is worked out the same whichever block it sits in.
struct Block {
    std::size_t lane = 0;
    std::size_t steps = 0;
    std::vector<float> values;
    std::vector<float> weights;

    void resize(std::size_t newLane, std::size_t newSteps) {
        lane = newLane;
        steps = newSteps;
        values.resize(lane * steps);
        weights.resize(lane * steps);
    }
    float* valuesAt(std::size_t k) { return values.data() + k * lane; }
    float* weightsAt(std::size_t k) { return weights.data() + k * lane; }

    // Step k, loaded, takes in the step before it.
    void forward(std::size_t k) {
        if (k == 0) {
            return;
        }
        float* here = valuesAt(k);
        const float* before = here - lane;
        const float* a = weightsAt(k);
        for (std::size_t i = 0; i < lane; ++i) {
            here[i] += a[i] * (before[i] - here[i]);
        }
    }
    // Step k takes in the step after it, which is final.
    void backward(std::size_t k) {
        if (k + 1 >= steps) {
            return;
        }
        float* here = valuesAt(k);
        const float* after = here + lane;
        const float* a = weightsAt(k + 1);
        for (std::size_t i = 0; i < lane; ++i) {
            here[i] += a[i] * (after[i] - here[i]);
        }
    }
};

// Lines in a block: a fixed count, so that the blocks do not depend on the number of cores.
constexpr int kLinesPerBlock = 8;

// Rows [y0, y0 + count) along the rows, as they were before any smoothing.
void smoothRows(Bitmap& target, int y0, int count, const WeightTable& w, Block& block) {
    const int width = target.width();
    block.resize(3 * static_cast<std::size_t>(count), static_cast<std::size_t>(width));
    std::array<std::uint8_t*, kLinesPerBlock> rows{};
    for (int r = 0; r < count; ++r) {
        rows[static_cast<std::size_t>(r)] = target.row(y0 + r);
    }
    for (int x = 0; x < width; ++x) {
        const auto k = static_cast<std::size_t>(x);
        float* v = block.valuesAt(k);
        float* a = block.weightsAt(k);
        for (std::size_t r = 0; r < static_cast<std::size_t>(count); ++r) {
            const std::uint8_t* pixel = pipeline_detail::pixelAt(rows[r], x);
            const float weight = x == 0 ? 0.0f : w[difference(pixel, pixel - 3)];
            for (std::size_t c = 0; c < 3; ++c) {
                v[3 * r + c] = pixel[c];
                a[3 * r + c] = weight;
            }
        }
        block.forward(k);
    }
    for (int x = width; x-- > 0;) {
        const auto k = static_cast<std::size_t>(x);
        block.backward(k);
        const float* v = block.valuesAt(k);
        for (std::size_t r = 0; r < static_cast<std::size_t>(count); ++r) {
            std::uint8_t* pixel = pipeline_detail::pixelAt(rows[r], x);
            for (std::size_t c = 0; c < 3; ++c) {
                pixel[c] = rounded(v[3 * r + c]);
            }
        }
    }
}

// Columns [x0, x0 + count) down the columns: each row of the strip is one step.
void smoothColumns(Bitmap& target, const DownDifferences& guide, int x0, int count,
                   const WeightTable& w, Block& block) {
    const int height = target.height();
    block.resize(3 * static_cast<std::size_t>(count), static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto k = static_cast<std::size_t>(y);
        const std::uint8_t* row = pipeline_detail::pixelAt(target.row(y), x0);
        float* v = block.valuesAt(k);
        float* a = block.weightsAt(k);
        for (std::size_t i = 0; i < block.lane; ++i) {
            v[i] = row[i];
        }
        if (y > 0) {
            const std::uint8_t* differences = guide.row(y) + x0;
            for (int i = 0; i < count; ++i) {
                const float weight = w[differences[i]];
                a[3 * i] = a[3 * i + 1] = a[3 * i + 2] = weight;
            }
        }
        block.forward(k);
    }
    for (int y = height; y-- > 0;) {
        const auto k = static_cast<std::size_t>(y);
        block.backward(k);
        std::uint8_t* row = pipeline_detail::pixelAt(target.row(y), x0);
        const float* v = block.valuesAt(k);
        for (std::size_t i = 0; i < block.lane; ++i) {
            row[i] = rounded(v[i]);
        }
    }
}

// The blocks of lines [0, lines) in bands on the cores.
template <typename Smooth>
void forEachBlock(int lines, Smooth smooth) {
    const int blocks = (lines + kLinesPerBlock - 1) / kLinesPerBlock;
    const int bands = rowBandCount(blocks, 1);
    forEachBand(bands, [&](int k) {
        int first = 0;
        int end = 0;
        rowBand(blocks, bands, k, first, end);
        Block block;
        for (int b = first; b < end; ++b) {
            const int line = b * kLinesPerBlock;
            smooth(line, std::min(kLinesPerBlock, lines - line), block);
        }
    });
}

}  // namespace

void smoothInPlace(Bitmap& picture, int reach) {
    if (reach < kSmoothReachMin || reach > kSmoothReachMax) {
        throw Error("The smoothing reach must be 1 to 20 pixels");
    }
    const int width = picture.width();
    const int height = picture.height();
    pipeline_detail::requirePixelArea(picture, width, height);
    if (width <= 0 || height <= 0) {
        return;
    }
    const DownDifferences guide(picture);
    const WeightTable w = weightsFor(reach);
    forEachBlock(
        height, [&](int y0, int count, Block& block) { smoothRows(picture, y0, count, w, block); });
    forEachBlock(width, [&](int x0, int count, Block& block) {
        smoothColumns(picture, guide, x0, count, w, block);
    });
}

Bitmap smoothPicture(const Bitmap& picture, int reach) {
    pipeline_detail::requirePixelArea(picture, picture.width(), picture.height());
    Bitmap smoothed = Bitmap::unfilled(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        std::copy_n(picture.row(y), 3 * static_cast<std::size_t>(picture.width()), smoothed.row(y));
    }
    smoothInPlace(smoothed, reach);
    return smoothed;
}

}  // namespace kamiro
