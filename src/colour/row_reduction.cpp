/*
 * Recolours rows of a 24-bit picture through a lookup whose cells are all resolved in the
 * constructor. After that reduceRows is const and just reads the tables, so rows can be done in
 * any order.
 */
#include "row_reduction.h"

#include <cstring>

#include "banded_mapping.h"

namespace kamiro {

std::unique_ptr<RowReduction> RowReduction::of(const QuantizedAhead& ahead, int reductionBits) {
    // The range test comes first, which keeps the shift valid and holds the palette to the 256
    // entries colours_ has room for.
    if (reductionBits < 0 || reductionBits > 8 || ahead.firstColours.empty() ||
        ahead.palette.entryCount() != 1 << reductionBits) {
        return nullptr;
    }
    return std::make_unique<RowReduction>(ahead);
}

RowReduction::RowReduction(const QuantizedAhead& ahead) : lookup_(&ahead.palette) {
    resolveCells(lookup_, ahead.firstColours);
    for (int i = 0; i < ahead.palette.entryCount(); ++i) {
        const PaletteEntry& e = ahead.palette.entry(i);
        // Stored in the byte order of a pixel, so that a row can copy it straight.
        colours_[static_cast<std::size_t>(i)] = {e.blue, e.green, e.red};
    }
}

void RowReduction::reduceRows(const Bitmap& source, Bitmap& target, int first, int end) const {
    const int width = source.width();
    for (int y = first; y < end; ++y) {
        const std::uint8_t* p = source.row(y);
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < width; ++x, p += 3, out += 3) {
            // Every cell of the picture is resolved; an index byte stays inside the table anyway.
            const auto index = static_cast<std::uint8_t>(
                lookup_.cellIndex(FastColorLookup::cellKey(p[2], p[1], p[0])));
            // The pixel was read into index before this write, so target may be source.
            std::memcpy(out, colours_[index].data(), 3);
        }
    }
}

}  // namespace kamiro
