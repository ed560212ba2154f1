#include "banded_mapping.h"

#include <algorithm>
#include <vector>

namespace kamiro {

namespace {

// Cell key of a pixel stored blue, green, red.
inline int keyOf(const std::uint8_t* p) {
    return FastColorLookup::cellKey(p[2], p[1], p[0]);
}

// The first colour (0x00BBGGRR) of each cell in rows [first, end), in walk order: even rows left
// to right, odd rows right to left.
void findFirstColours(const Bitmap& source, int first, int end, std::uint32_t* cells) {
    for (int y = first; y < end; ++y) {
        findFirstColoursOfRow(source.row(y), source.width(), y % 2 == 0, cells);
    }
}

}  // namespace

void findFirstColoursOfRow(const std::uint8_t* row, int width, bool forward, std::uint32_t* cells) {
    for (int i = 0; i < width; ++i) {
        const std::uint8_t* p = row + 3 * static_cast<std::size_t>(forward ? i : width - 1 - i);
        std::uint32_t& cell = cells[keyOf(p)];
        if (cell == kUnseenCell) {
            cell = p[2] | (p[1] << 8) | (static_cast<std::uint32_t>(p[0]) << 16);
        }
    }
}

void findFirstColoursInWalkOrder(const Bitmap& source, std::span<std::uint32_t> cells, int bands) {
    constexpr std::size_t kCells = FastColorLookup::kCellCount;
    const int height = source.height();
    const int count = std::clamp(bands, 1, std::max(height, 1));
    if (count == 1) {
        findFirstColours(source, 0, height, cells.data());
        return;
    }
    // Band 0 writes straight into cells, the others into blocks of their own.
    std::vector<std::uint32_t> later(kCells * static_cast<std::size_t>(count - 1), kUnseenCell);
    auto cellsOf = [&](int k) {
        return k == 0 ? cells.data() : later.data() + kCells * static_cast<std::size_t>(k - 1);
    };
    forEachBand(count, [&](int k) {
        int first = 0;
        int end = 0;
        rowBand(height, count, k, first, end);
        findFirstColours(source, first, end, cellsOf(k));
    });
    // Bands in walk order: the earliest band that met a cell met it first.
    for (int k = 1; k < count; ++k) {
        const std::uint32_t* band = cellsOf(k);
        for (std::size_t key = 0; key < kCells; ++key) {
            if (cells[key] == kUnseenCell) {
                cells[key] = band[key];
            }
        }
    }
}

void resolveCells(FastColorLookup& lookup, std::span<const std::uint32_t> firstColours) {
    for (std::size_t key = 0; key < firstColours.size(); ++key) {
        const std::uint32_t colour = firstColours[key];
        if (colour != kUnseenCell && lookup.cellIndex(static_cast<int>(key)) < 0) {
            lookup.indexOf(static_cast<std::uint8_t>(colour),
                           static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour >> 16));
        }
    }
}

void resolveCellsInWalkOrder(FastColorLookup& lookup, const Bitmap& source) {
    std::vector<std::uint32_t> firstColours(FastColorLookup::kCellCount, kUnseenCell);
    findFirstColoursInWalkOrder(source, firstColours, rowBandCount(source.height()));
    resolveCells(lookup, firstColours);
}

void mapResolvedRows(const FastColorLookup& lookup, const Bitmap& source, DibWriter& writer) {
    mapRowsInBands(source, writer, [&lookup](const std::uint8_t* p) {
        return static_cast<std::uint8_t>(lookup.cellIndex(keyOf(p)));
    });
}

}  // namespace kamiro
