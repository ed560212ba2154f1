// The truecolour PNG of the smaller-PNG choice, for pictures with too many colours for a palette
// (antialiased posters): each row with the filter that suits it, deflated harder than the default
// PNG and in pieces side by side, so that the time it takes stays near the default run's.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

#include "io/deflate_pieces.h"
#include "io/encoders.h"
#include "io/png_chunks.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

constexpr int kTruecolour = 2;
constexpr int kPixelBytes = 3;
constexpr int kFilterCount = 5;
enum Filter : std::uint8_t { kNone, kSub, kUp, kAverage, kPaeth };
// Deflate effort by what it buys on antialiased posters and what it costs (bench/RESULTS.md).
// libdeflate's level 8 is the quickest to come within reach of zlib's deepest search; level 10,
// 2-3% smaller again at three times the time, goes to the busiest pieces (the most bytes left
// non-zero by the filters, where it saves the most for its time) until they hold a share of all
// those bytes. The fewer the rows, the smaller the pieces, to keep both cores busy to the end, and
// the larger the share, to make up for the pieces' restarts.
struct Effort {
    std::size_t upToRowsBytes;
    std::size_t pieceBytes;
    int finerPercent;
};
constexpr std::array<Effort, 3> kEfforts{{
    {std::size_t{1} << 20, std::size_t{128} << 10, 60},
    {std::size_t{8} << 20, std::size_t{512} << 10, 50},
    {std::numeric_limits<std::size_t>::max(), std::size_t{1} << 20, 40},
}};
constexpr int kLevel = 8;
constexpr int kFinerLevel = 10;

// One row's R, G, B bytes in file order; the picture keeps them as B, G, R.
void rgbRow(const std::uint8_t* bgr, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, bgr += 3, out += 3) {
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
    }
}

std::uint8_t paethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Each filter's bytes of a row are the row's bytes minus a prediction from a (the byte of the
// pixel to the left), b (above) and c (above left).
std::uint8_t predicted(Filter filter, int a, int b, int c) {
    switch (filter) {
        case kNone:
            return 0;
        case kSub:
            return static_cast<std::uint8_t>(a);
        case kUp:
            return static_cast<std::uint8_t>(b);
        case kAverage:
            return static_cast<std::uint8_t>((a + b) / 2);
        case kPaeth:
            break;
    }
    return paethPredictor(a, b, c);
}

// The row under one filter; a loop of its own for each, so that the choice is not made per byte.
template <Filter filter>
void filterRowAs(const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                 std::uint8_t* out) {
    const std::size_t first = std::min<std::size_t>(kPixelBytes, bytes);
    for (std::size_t i = 0; i < first; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - predicted(filter, 0, above[i], 0));
    }
    for (std::size_t i = first; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(
            row[i] - predicted(filter, row[i - kPixelBytes], above[i], above[i - kPixelBytes]));
    }
}

void filterRow(Filter filter, const std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
               std::uint8_t* out) {
    switch (filter) {
        case kNone:
            std::copy(row, row + bytes, out);
            return;
        case kSub:
            filterRowAs<kSub>(row, above, bytes, out);
            return;
        case kUp:
            filterRowAs<kUp>(row, above, bytes, out);
            return;
        case kAverage:
            filterRowAs<kAverage>(row, above, bytes, out);
            return;
        case kPaeth:
            filterRowAs<kPaeth>(row, above, bytes, out);
            return;
    }
}

struct RowChoice {
    Filter filter = kNone;
    std::uint32_t busy = 0;  // bytes the filter leaves non-zero
};

// The filter whose bytes, read as signed, add up to the least: the choice that usually deflates
// best for rows that are neither flat nor noise. scratch holds a row's bytes.
RowChoice chooseFilter(const std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& above,
                       std::vector<std::uint8_t>& scratch) {
    RowChoice best;
    std::uint64_t bestSum = 0;
    for (int f = 0; f < kFilterCount; ++f) {
        const auto filter = static_cast<Filter>(f);
        filterRow(filter, row.data(), above.data(), row.size(), scratch.data());
        std::uint64_t sum = 0;
        std::uint32_t nonZero = 0;
        for (const std::uint8_t byte : scratch) {
            sum += static_cast<std::uint64_t>(std::abs(int{static_cast<std::int8_t>(byte)}));
            nonZero += byte != 0;
        }
        if (f == 0 || sum < bestSum) {
            best = {filter, nonZero};
            bestSum = sum;
        }
    }
    return best;
}

// Row y's bytes in row and those of the row above it in above (zeros above the top row).
void loadRows(const Bitmap& picture, int y, std::vector<std::uint8_t>& row,
              std::vector<std::uint8_t>& above) {
    if (y > 0) {
        rgbRow(picture.row(y - 1), picture.width(), above.data());
    } else {
        std::fill(above.begin(), above.end(), std::uint8_t{0});
    }
    rgbRow(picture.row(y), picture.width(), row.data());
}

// Every row's filter, chosen in bands side by side; each depends only on its row and the one above.
std::vector<RowChoice> chooseFilters(const Bitmap& picture) {
    std::vector<RowChoice> choices(static_cast<std::size_t>(picture.height()));
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width()) * kPixelBytes;
    forEachRowBand(picture.height(), [&](int first, int end) {
        std::vector<std::uint8_t> row(rowBytes), above(rowBytes), scratch(rowBytes);
        loadRows(picture, first, row, above);
        for (int y = first; y < end; ++y) {
            if (y > first) {
                std::swap(row, above);
                rgbRow(picture.row(y), picture.width(), row.data());
            }
            choices[static_cast<std::size_t>(y)] = chooseFilter(row, above, scratch);
        }
    });
    return choices;
}

// Rows [first, end) as a filter byte and the filtered bytes each.
void filterRows(const Bitmap& picture, const std::vector<RowChoice>& choices, int first, int end,
                std::uint8_t* out) {
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width()) * kPixelBytes;
    std::vector<std::uint8_t> row(rowBytes), above(rowBytes);
    loadRows(picture, first, row, above);
    for (int y = first; y < end; ++y, out += rowBytes + 1) {
        if (y > first) {
            std::swap(row, above);
            rgbRow(picture.row(y), picture.width(), row.data());
        }
        const Filter filter = choices[static_cast<std::size_t>(y)].filter;
        out[0] = filter;
        filterRow(filter, row.data(), above.data(), rowBytes, out + 1);
    }
}

const Effort& effortFor(std::size_t rowsBytes) {
    return *std::find_if(kEfforts.begin(), kEfforts.end(),
                         [&](const Effort& e) { return rowsBytes <= e.upToRowsBytes; });
}

DeflateEffort deflateEffort(const Effort& effort, const std::vector<RowChoice>& choices,
                            int rowsPerPiece) {
    std::vector<std::uint32_t> busy(choices.size());
    std::transform(choices.begin(), choices.end(), busy.begin(),
                   [](const RowChoice& c) { return c.busy; });
    return {kLevel, kFinerLevel, busiestPieces(busy, rowsPerPiece, effort.finerPercent)};
}

}  // namespace

void streamSmallTruecolourPng(const Bitmap& source, ByteSink& sink) {
    if (source.empty()) {
        throw EInvalidGraphic(messages::kInvalidImageDimensions);
    }
    Bitmap converted;
    const Bitmap& picture = as24Bit(source, converted);
    const std::vector<RowChoice> choices = chooseFilters(picture);
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(picture.width()) * kPixelBytes;
    const Effort& effort = effortFor(rowBytes * static_cast<std::size_t>(picture.height()));
    const int rowsPerPiece = rowsPerDeflatePiece(picture.height(), rowBytes, effort.pieceBytes);
    const std::vector<std::uint8_t> stream = deflateRowsInPieces(
        picture.height(), rowBytes, rowsPerPiece, deflateEffort(effort, choices, rowsPerPiece),
        [&](int first, int end, std::uint8_t* out) {
            filterRows(picture, choices, first, end, out);
        });
    sink.write(kPngSignature);
    writePngHeader(sink, picture.width(), picture.height(), 8, kTruecolour);
    if (source.transparent()) {
        const RgbValue mark = source.transparentColor();
        const std::array<std::uint8_t, 6> trns{0, redOf(mark), 0, greenOf(mark), 0, blueOf(mark)};
        writePngChunk(sink, "tRNS", trns);
    }
    writeIdatChunks(sink, stream);
    writePngChunk(sink, "IEND", {});
}

}  // namespace kamiro
