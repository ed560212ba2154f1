#pragma once
// The colour reduction driver: turns a true-colour bitmap into an 8-bit bitmap of palette
// indices, with the palette and mapping chosen by the reduction mode.

#include "colour/quantized_ahead.h"
#include "colour/reduction_mode.h"
#include "platform/bitmap.h"
#include "platform/palette.h"

namespace kamiro {

class ColorQuantizer;
class DibReader;
class DibWriter;
class DitherEngine;

// Mode 0: a 24-bit copy, source untouched. Modes 1–9: the source is converted in place to
// 24 bits, then reduced; the result is 8-bit with the mode's palette in its colour table.
// Modes above 9, a dither mode other than DitherNearest, mode 9 without a palette and
// reductionBits outside 0..8 for ReduceQuantize give an empty bitmap without an exception.
// customPalette (mode 9 only) is copied; null means none. ahead, when given, was learned of this
// very source beforehand: ReduceQuantize takes its palette instead of quantizing again when it
// has 2^reductionBits entries, and its first colours, when found.
Bitmap reduceBitmap(Bitmap& source, ReductionMode mode, DitherMode ditherMode, int reductionBits,
                    const LogicalPalette* customPalette = nullptr,
                    const QuantizedAhead* ahead = nullptr);

// count entries (256 with system colours: 0–9 and 246–255 system, the quantized colours in
// 10–245): the quantizer's colours in tree order, then black.
LogicalPalette quantizedPalette(DibReader& reader, int count, int depth, bool withSystemColors);
LogicalPalette quantizedBitmapPalette(Bitmap& bitmap, int count, int depth, bool withSystemColors);
// The palette of count entries (no system colours) of a quantizer that has seen the picture.
LogicalPalette paletteOfQuantizer(const ColorQuantizer& quantizer, int count);

// The driver's walk: rows from the top, each from the engine's position in steps of its step
// while inside the row, the returned index stored at the column; endRow after each row.
void mapRows(DibReader& reader, DibWriter& writer, DitherEngine& engine, int height);

}  // namespace kamiro
