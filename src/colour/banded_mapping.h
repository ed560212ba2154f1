#pragma once
// The driver's serpentine nearest-colour walk in an exact parallel form. A cached lookup answers
// every colour of a cell as it answered the first colour to reach that cell, so it is enough to
// know, per cell, the first colour met in walk order: bands of rows find their first colours in
// parallel, the bands are combined in order, each cell is answered once from its first colour,
// and then every pixel is mapped through the finished cells in parallel.

#include <cstddef>
#include <cstdint>
#include <span>

#include "colour/color_lookup.h"
#include "colour/dib.h"
#include "platform/bitmap.h"
#include "platform/row_bands.h"

namespace kamiro {

// A cell the walk never reaches.
inline constexpr std::uint32_t kUnseenCell = 0xFFFFFFFF;

// Into cells (FastColorLookup::kCellCount entries, all kUnseenCell), the first colour 0x00BBGGRR
// of each cell in the serpentine walk over source (24-bit): even rows left to right, odd rows
// right to left. Over `bands` row bands in parallel; one band runs on the calling thread and
// allocates nothing.
void findFirstColoursInWalkOrder(const Bitmap& source, std::span<std::uint32_t> cells, int bands);

// The same for one row of width pixels, walked left to right when forward (the even rows):
// rows given in walk order, from the top, leave in cells what the whole walk leaves.
void findFirstColoursOfRow(const std::uint8_t* row, int width, bool forward, std::uint32_t* cells);

// Fills the cells of lookup from the first colours of the walk, exactly as the walk would;
// afterwards every cell the picture reaches holds its index.
void resolveCells(FastColorLookup& lookup, std::span<const std::uint32_t> firstColours);

// Both, over as many bands as the machine's cores.
void resolveCellsInWalkOrder(FastColorLookup& lookup, const Bitmap& source);

// Rows of 8-bit indices for source (24-bit) into writer, with the lookup's cells already resolved
// for every colour of the picture.
void mapResolvedRows(const FastColorLookup& lookup, const Bitmap& source, DibWriter& writer);

// Rows of indices, indexOf(pixel) for every 24-bit pixel, over row bands in parallel: for a
// mapping whose answer depends on the colour alone the order of the pixels does not matter.
template <class IndexOf>
void mapRowsInBands(const Bitmap& source, DibWriter& writer, IndexOf indexOf) {
    const int width = source.width();
    writer.row(0);  // builds the writer's block before the bands share it
    forEachRowBand(source.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const std::uint8_t* p = source.row(y);
            std::uint8_t* out = writer.row(y);
            for (int x = 0; x < width; ++x, p += 3) {
                out[x] = indexOf(p);
            }
        }
    });
}

// The same for a fixed-palette lookup (no cache).
template <class Lookup>
void mapRowsInBands(const Bitmap& source, DibWriter& writer) {
    mapRowsInBands(source, writer,
                   [](const std::uint8_t* p) { return Lookup::indexOf(p[2], p[1], p[0]); });
}

}  // namespace kamiro
