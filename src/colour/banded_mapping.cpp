#include "banded_mapping.h"

#include <vector>

namespace kamiro {

namespace {

constexpr std::uint32_t kUnseen = 0xFFFFFFFF;

// Cell key of a pixel stored blue, green, red.
inline int keyOf(const std::uint8_t* p) {
    return FastColorLookup::cellKey(p[2], p[1], p[0]);
}

// The first colour (0x00BBGGRR) of each cell in rows [first, end), in walk order: even rows left
// to right, odd rows right to left.
void findFirstColours(const Bitmap& source, int first, int end, std::uint32_t* cells) {
    const int width = source.width();
    for (int y = first; y < end; ++y) {
        const std::uint8_t* row = source.row(y);
        const bool forward = y % 2 == 0;
        for (int i = 0; i < width; ++i) {
            const std::uint8_t* p = row + 3 * static_cast<std::size_t>(forward ? i : width - 1 - i);
            std::uint32_t& cell = cells[keyOf(p)];
            if (cell == kUnseen) {
                cell = p[2] | (p[1] << 8) | (static_cast<std::uint32_t>(p[0]) << 16);
            }
        }
    }
}

}  // namespace

void resolveCellsInWalkOrder(FastColorLookup& lookup, const Bitmap& source) {
    constexpr std::size_t kCells = FastColorLookup::kCellCount;
    const int height = source.height();
    const int count = rowBandCount(height);
    std::vector<std::uint32_t> firsts(kCells * static_cast<std::size_t>(count), kUnseen);
    forEachBand(count, [&](int k) {
        int first = 0;
        int end = 0;
        rowBand(height, count, k, first, end);
        findFirstColours(source, first, end, firsts.data() + kCells * static_cast<std::size_t>(k));
    });
    // Bands in walk order: the earliest band that met a cell met it first.
    for (std::size_t key = 0; key < kCells; ++key) {
        if (lookup.cellIndex(static_cast<int>(key)) >= 0) {
            continue;
        }
        for (int k = 0; k < count; ++k) {
            const std::uint32_t colour = firsts[kCells * static_cast<std::size_t>(k) + key];
            if (colour != kUnseen) {
                lookup.indexOf(static_cast<std::uint8_t>(colour),
                               static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour >> 16));
                break;
            }
        }
    }
}

void mapResolvedRows(const FastColorLookup& lookup, const Bitmap& source, DibWriter& writer) {
    mapRowsInBands(source, writer, [&lookup](const std::uint8_t* p) {
        return static_cast<std::uint8_t>(lookup.cellIndex(keyOf(p)));
    });
}

}  // namespace kamiro
