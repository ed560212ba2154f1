#include "reduce_bitmap.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "banded_mapping.h"
#include "color_lookup.h"
#include "dib.h"
#include "dither_engine.h"
#include "mapping_groundwork.h"
#include "octree_quantizer.h"
#include "palettes.h"

namespace kamiro {

namespace {

std::optional<LogicalPalette> paletteOfMode(ReductionMode mode, DibReader& reader, Bitmap& source,
                                            int reductionBits,
                                            const LogicalPalette* customPalette) {
    switch (mode) {
        case ReduceSystemColors:
            return systemPalette();
        case ReduceHalftone:
            return screenHalftonePalette();
        case ReduceWindowsGray:
            return fourGreyPalette();
        case ReduceMonochrome:
            return blackWhitePalette();
        case ReduceGrayScale:
            return greyRampPalette();
        case ReduceNetscape:
            return webCubePalette();
        case ReduceQuantize:
            // The quantizer takes 1 to 256 colours; other bit counts make no palette.
            if (reductionBits < 0 || reductionBits > 8) {
                return std::nullopt;
            }
            return quantizedPalette(reader, 1 << reductionBits, 8, false);
        case ReduceQuantizeSystem:
            return quantizedBitmapPalette(source, 256, 8, true);
        case ReduceCustomPalette:
            if (customPalette == nullptr) {
                return std::nullopt;
            }
            return *customPalette;
        default:
            return std::nullopt;
    }
}

std::unique_ptr<ColorLookup> lookupOfMode(ReductionMode mode, const LogicalPalette* palette) {
    switch (mode) {
        case ReduceMonochrome:
            return std::make_unique<MonochromeLookup>(palette);
        case ReduceGrayScale:
            return std::make_unique<GrayScaleLookup>(palette);
        case ReduceNetscape:
            return std::make_unique<NetscapeColorLookup>(palette);
        default:
            return std::make_unique<FastColorLookup>(palette);
    }
}

// The palettes the quantizer finds take a while, on one thread: the groundwork of the mapping
// is laid beside them. Other palettes are there at once.
bool quantizes(ReductionMode mode) {
    return mode == ReduceQuantize || mode == ReduceQuantizeSystem;
}

// The walk of mapRows, in its parallel forms where the lookup is one the driver knows: the
// cached lookup through cells resolved in walk order, the fixed palettes by plain arithmetic.
void mapWithLookup(ColorLookup& lookup, DibReader& reader, DibWriter& writer, DitherEngine& engine,
                   const Bitmap& source, const MappingGroundwork& groundwork) {
    if (auto* fast = dynamic_cast<FastColorLookup*>(&lookup)) {
        if (groundwork.firstColours.empty()) {
            resolveCellsInWalkOrder(*fast, source);
        } else {
            resolveCells(*fast, groundwork.firstColours);
        }
        mapResolvedRows(*fast, source, writer);
    } else if (dynamic_cast<MonochromeLookup*>(&lookup) != nullptr) {
        mapRowsInBands<MonochromeLookup>(source, writer);
    } else if (dynamic_cast<GrayScaleLookup*>(&lookup) != nullptr) {
        mapRowsInBands<GrayScaleLookup>(source, writer);
    } else if (dynamic_cast<NetscapeColorLookup*>(&lookup) != nullptr) {
        mapRowsInBands<NetscapeColorLookup>(source, writer);
    } else {
        mapRows(reader, writer, engine, source.height());
    }
}

// Steps 3 to 11 of a reduction in modes 1 and up; everything made here is released on the way
// out, and the writer hands its picture to result before that.
// The palette learned beforehand, when the reduction quantizes to as many colours.
const LogicalPalette* knownPalette(ReductionMode mode, int reductionBits,
                                   const QuantizedAhead* ahead) {
    const bool fits = ahead != nullptr && mode == ReduceQuantize && reductionBits >= 0 &&
                      reductionBits <= 8 && ahead->palette.entryCount() == 1 << reductionBits;
    return fits ? &ahead->palette : nullptr;
}

void reduceInto(Bitmap& result, Bitmap& source, ReductionMode mode, DitherMode ditherMode,
                int reductionBits, const LogicalPalette* customPalette,
                const QuantizedAhead* ahead) {
    DibReader reader(source, PixelFormat::pf24bit);
    if (mode > ReduceCustomPalette) {
        return;
    }
    std::optional<LogicalPalette> palette;
    const auto findPalette = [&] {
        palette = paletteOfMode(mode, reader, source, reductionBits, customPalette);
    };
    MappingGroundwork groundwork;
    if (const LogicalPalette* known = knownPalette(mode, reductionBits, ahead)) {
        // Nothing to quantize: the cells are resolved from the first colours found beforehand,
        // or found in bands, and the mapping writes every index of a block never filled.
        palette = *known;
        groundwork.firstColours = ahead->firstColours;
        groundwork.indexBlock =
            Bitmap::unfilled(source.width(), source.height(), PixelFormat::pf8bit);
    } else if (quantizes(mode) && ditherMode == DitherNearest) {
        groundwork = layGroundworkBeside(source, findPalette);
    } else {
        findPalette();
    }
    const LogicalPalette* paletteOrNone = palette ? &*palette : nullptr;
    const std::unique_ptr<ColorLookup> lookup = lookupOfMode(mode, paletteOrNone);
    if (lookup->paletteSize() == 0) {
        return;
    }
    // Dither modes 1 to 6 (error diffusion) are never selected by the program and are not
    // built; like any unknown dither mode they give an empty result.
    if (ditherMode != DitherNearest) {
        return;
    }
    DitherEngine engine(source.width(), *lookup);
    DibWriter writer(result, PixelFormat::pf8bit, source.width(), source.height(), paletteOrNone);
    writer.provideBlock(std::move(groundwork.indexBlock));
    mapWithLookup(*lookup, reader, writer, engine, source, groundwork);
    writer.commit();
}

}  // namespace

void mapRows(DibReader& reader, DibWriter& writer, DitherEngine& engine, int height) {
    for (int row = 0; row < height;) {
        const std::uint8_t* src = reader.row(row);
        std::uint8_t* dst = writer.row(row);
        std::uint8_t red, green, blue;
        for (int x = engine.position(); x >= 0 && x < engine.rowLength(); x += engine.step()) {
            const std::uint8_t* p = src + 3 * static_cast<std::size_t>(x);
            dst[x] = engine.mapPixel(p[2], p[1], p[0], red, green, blue);
        }
        ++row;
        engine.endRow();
    }
}

namespace {

void copyTable(const ColorQuantizer& quantizer, int count, int first,
               std::vector<PaletteEntry>& entries) {
    ColorTable table{};
    quantizer.colorTable(table);
    for (int k = 0; k < count && k < static_cast<int>(table.size()); ++k) {
        entries[first + k] = {table[k].red, table[k].green, table[k].blue, 0};
    }
}

}  // namespace

LogicalPalette paletteOfQuantizer(const ColorQuantizer& quantizer, int count) {
    std::vector<PaletteEntry> entries(static_cast<std::size_t>(count));
    copyTable(quantizer, count, 0, entries);
    return LogicalPalette(std::move(entries));
}

LogicalPalette quantizedPalette(DibReader& reader, int count, int depth, bool withSystemColors) {
    std::vector<PaletteEntry> entries(withSystemColors ? 256 : static_cast<std::size_t>(count));
    int first = 0;
    if (withSystemColors) {
        const auto& sys = systemColors();
        std::copy(sys.begin(), sys.begin() + 10, entries.begin());
        std::copy(sys.begin() + 10, sys.end(), entries.begin() + 246);
        count = 236;
        first = 10;
    }
    ColorQuantizer quantizer(count, depth);
    quantizer.addPicture(reader);
    copyTable(quantizer, count, first, entries);
    return LogicalPalette(std::move(entries));
}

LogicalPalette quantizedBitmapPalette(Bitmap& bitmap, int count, int depth, bool withSystemColors) {
    DibReader reader(bitmap, PixelFormat::pf24bit);
    return quantizedPalette(reader, count, depth, withSystemColors);
}

Bitmap reduceBitmap(Bitmap& source, ReductionMode mode, DitherMode ditherMode, int reductionBits,
                    const LogicalPalette* customPalette, const QuantizedAhead* ahead) {
    Bitmap result;
    if (mode == ReduceNone) {
        result.assign(source);
        result.setPixelFormat(PixelFormat::pf24bit);
        return result;
    }
    reduceInto(result, source, mode, ditherMode, reductionBits, customPalette, ahead);
    return result;
}

}  // namespace kamiro
