// The reduction stage: the picture to its colours (and greys) in the run's result, at once or,
// for a picture whose palette was learned while it was read, left to the rows.

#include <bit>
#include <memory>

#include "colour/octree_quantizer.h"
#include "colour/palette_road.h"
#include "colour/reduce_bitmap.h"
#include "colour/row_reduction.h"
#include "greyscale.h"
#include "platform/row_bands.h"
#include "run_steps.h"

namespace kamiro::pipeline_detail {

namespace {

// "4" is tested first, then "2"; any other count is a quantizer palette of 2^bits colours, and
// the bit setter refuses counts outside 8..256.
void setColourChoice(IndexedImage& image, int colors) {
    if (colors == 4) {
        image.setReductionMode(ReduceWindowsGray);
    } else if (colors == 2) {
        image.setReductionMode(ReduceMonochrome);
    } else {
        image.setReductionMode(ReduceQuantize);
        const int bits = colors > 0 ? std::bit_width(static_cast<unsigned>(colors)) - 1 : 0;
        image.setReductionBits(bits);
    }
}

// The first size colours of the reduced frame: the quantizer's palette it was mapped to.
LogicalPalette paletteOfReduction(const IndexedImage& reducer, int size) {
    const ColorMap& colours = reducer.frames().front()->localColors();
    std::vector<PaletteEntry> entries(static_cast<std::size_t>(size));
    for (int i = 0; i < size && i < colours.entryCount(); ++i) {
        const std::uint8_t* rgb = colours.entry(i);
        entries[static_cast<std::size_t>(i)] = {rgb[0], rgb[1], rgb[2], 0};
    }
    return LogicalPalette(std::move(entries));
}

// Whether drawing the reduced image writes every pixel of a bitmap of the picture's size.
bool coversPicture(const Bitmap& loaded, const IndexedImage& reduced) {
    const Bitmap* frame = reduced.empty() ? nullptr : reduced.frames().front()->heldBitmap();
    return frame != nullptr && reduced.frames().front()->left() == 0 &&
           reduced.frames().front()->top() == 0 && frame->width() == loaded.width() &&
           frame->height() == loaded.height() && reduced.width() == loaded.width() &&
           reduced.height() == loaded.height();
}

// A fresh bitmap of the picture's size to draw the reduced image into. When the reduced image
// covers it whole, drawing will write every pixel, so the block is not filled first.
Bitmap freshResult(const Bitmap& loaded, const IndexedImage& reduced) {
    return coversPicture(loaded, reduced) ? Bitmap::unfilled(loaded.width(), loaded.height())
                                          : Bitmap(loaded.width(), loaded.height());
}

// The block the reduced picture is drawn into: the picture's own on Road::Rows (its pixels are
// not looked at again once the reduction has read them), else the result of the last run;
// either is used again when drawing covers it whole, which saves a fresh block.
void reduceIntoResult(RunObjects& objects, IndexedImage& reducer, Road road) {
    Bitmap& loaded = objects.loadedBitmap;
    Bitmap& result = objects.resultBitmap;
    const bool intoPicture = road == Road::Rows && result.empty();
    const Bitmap& reusable = intoPicture ? loaded : result;
    const bool reuse = reusable.pixelFormat() == PixelFormat::pf24bit &&
                       reusable.width() == loaded.width() && reusable.height() == loaded.height() &&
                       coversPicture(loaded, reducer);
    if (!reuse) {
        result = freshResult(loaded, reducer);
        if (intoPicture) {
            loaded.clear();
        }
    } else if (intoPicture) {
        result = std::move(loaded);
    }
    reducer.draw(result, 0, 0);
    // Its frame is not looked at again before the next assignment replaces it.
    reducer.resetImage();
}

}  // namespace

// Its first colours, and its palette under its size.
void keepLearned(RunObjects& objects) {
    if (!objects.learnedAhead) {
        return;
    }
    QuantizedAhead& learned = *objects.learnedAhead;
    objects.firstColours = std::move(learned.firstColours);
    if (const int size = learned.palette.entryCount(); size > 0) {
        objects.quantizedPalettes.emplace(size, std::move(learned.palette));
    }
    objects.learnedAhead.reset();
}

namespace {

// The reduction to the kept palette of size colours with the picture's first colours, done by
// rows; null when either is missing.
std::unique_ptr<RowReduction> keptReduction(const RunObjects& objects, int size) {
    const auto kept = objects.quantizedPalettes.find(size);
    const Bitmap& loaded = objects.loadedBitmap;
    if (size == 0 || kept == objects.quantizedPalettes.end() || objects.firstColours.empty() ||
        loaded.empty() || loaded.pixelFormat() != PixelFormat::pf24bit) {
        return nullptr;
    }
    return RowReduction::of({kept->second, objects.firstColours},
                            std::countr_zero(static_cast<unsigned>(size)));
}

// The reduction by rows straight from the picture into the same block as reduceIntoResult
// would draw into, rows in bands.
void reduceByRows(RunObjects& objects, const RowReduction& reduction, Road road) {
    Bitmap& loaded = objects.loadedBitmap;
    Bitmap& result = objects.resultBitmap;
    if (road == Road::Rows && result.empty()) {
        result = std::move(loaded);
    } else if (result.pixelFormat() != PixelFormat::pf24bit || result.width() != loaded.width() ||
               result.height() != loaded.height()) {
        result = Bitmap::unfilled(loaded.width(), loaded.height());  // every row is written
    }
    reduceRows(loaded.empty() ? result : loaded, result, reduction, false, 0, result.height());
}

// The octree's palette of the picture at size colours: the one learned or kept, else made.
LogicalPalette octreePalette(const RunObjects& objects, int size) {
    if (const auto kept = objects.quantizedPalettes.find(size);
        kept != objects.quantizedPalettes.end()) {
        return kept->second;
    }
    const Bitmap& loaded = objects.loadedBitmap;
    ColorQuantizer quantizer(size, 8);
    for (int y = 0; y < loaded.height(); ++y) {
        quantizer.addRow(loaded.row(y), loaded.width());
    }
    return paletteOfQuantizer(quantizer, size);
}

// The reduction by a palette road (palette_road.h) into the same block as reduceByRows would
// write to.
void reduceByPaletteRoad(RunObjects& objects, const RunSettings& s, Road road) {
    Bitmap& loaded = objects.loadedBitmap;
    Bitmap& result = objects.resultBitmap;
    const LogicalPalette octree = s.palette.fileColours.empty()
                                      ? octreePalette(objects, quantizedPaletteSize(s.colors))
                                      : LogicalPalette();
    const std::vector<RgbValue> palette = paletteOfRoad(loaded, s.palette, s.colors, octree);
    if (road == Road::Rows && result.empty()) {
        result = std::move(loaded);
    } else if (result.pixelFormat() != PixelFormat::pf24bit || result.width() != loaded.width() ||
               result.height() != loaded.height()) {
        result = Bitmap::unfilled(loaded.width(), loaded.height());  // every row is written
    }
    reduceByRoad(loaded.empty() ? result : loaded, result, s.palette, palette);
}

}  // namespace

namespace {

// The octree's reduction: by the kept palette and first colours row by row where they are known,
// else through the reducer image.
void reduceByOctree(RunObjects& objects, const RunSettings& s, Road road) {
    IndexedImage& reducer = *objects.reducerImage;
    setColourChoice(reducer, s.colors);
    const int size = quantizedPaletteSize(s.colors);
    if (const auto reduction = keptReduction(objects, size)) {
        reduceByRows(objects, *reduction, road);
        return;
    }
    auto& palettes = objects.quantizedPalettes;
    const bool known = palettes.contains(size);
    if (known) {
        reducer.offerQuantizedAhead({palettes.at(size), objects.firstColours});
    }
    reducer.assign(objects.loadedBitmap);
    // A picture the run draws over is not run again.
    if (size > 0 && !known && road == Road::IntoView && !reducer.empty()) {
        palettes.emplace(size, paletteOfReduction(reducer, size));
    }
    reduceIntoResult(objects, reducer, road);
}

}  // namespace

void reduce(RunObjects& objects, const RunSettings& s, Road road) {
    // The palette roads take file colours to any count, which the reducer's settings could not
    // hold, and never the reducer image.
    if (takesPaletteRoad(s.palette, s.colors)) {
        reduceByPaletteRoad(objects, s, road);
    } else {
        reduceByOctree(objects, s, road);
    }
    if (s.greyscaleEnabled && s.greyscaleChecked) {
        turnGrey(objects.resultBitmap);
    }
}

std::unique_ptr<RowReduction> reductionForLater(RunObjects& objects, const RunSettings& s) {
    // The mosaic and the smallest area need the whole reduced picture at once; the palette
    // roads reduce it whole.
    if (s.mosaic || s.minArea > 0 || !objects.resultBitmap.empty() ||
        takesPaletteRoad(s.palette, s.colors)) {
        return nullptr;
    }
    auto reduction = keptReduction(objects, quantizedPaletteSize(s.colors));
    if (reduction) {
        objects.resultBitmap = std::move(objects.loadedBitmap);
    }
    return reduction;
}

void reduceRows(const Bitmap& source, Bitmap& target, const RowReduction& reduction, bool grey,
                int first, int end) {
    forEachRowBand(end - first, [&](int bandFirst, int bandEnd) {
        reduction.reduceRows(source, target, first + bandFirst, first + bandEnd);
        for (int y = first + bandFirst; grey && y < first + bandEnd; ++y) {
            turnRowGrey(target.row(y), target.width());
        }
    });
}

int ReductionStage::makeRows(int first, int end) {
    reduceRows(picture_, picture_, *reduction_, grey_, first, end);
    return end;
}

}  // namespace kamiro::pipeline_detail
