#include "run.h"

#include <bit>
#include <functional>
#include <memory>
#include <optional>

#include "antialias.h"
#include "colour/row_reduction.h"
#include "greyscale.h"
#include "isolated_pixels.h"
#include "isolated_stream.h"
#include "mosaic.h"
#include "outline.h"
#include "platform/draw.h"
#include "platform/errors.h"
#include "platform/row_bands.h"
#include "platform/tick.h"
#include "rows_on_demand.h"
#include "solid_background.h"
#include "view_finisher.h"

namespace kamiro {

namespace {

constexpr int kAntialiasStrength = 30;

// The part of a path the status texts show: the text after the last separator.
std::string fileNamePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// The block the reduced picture is drawn into: the picture's own when the picture is the view
// (the command line; its pixels are not looked at again once the reduction has read them), else
// the result of the last run; either is used again when drawing covers it whole, which saves a
// fresh block.
void reduceIntoResult(RunObjects& objects, IndexedImage& reducer, bool pictureIsView) {
    Bitmap& loaded = objects.loadedBitmap;
    Bitmap& result = objects.resultBitmap;
    const bool intoPicture = pictureIsView && result.empty();
    const Bitmap& reusable = intoPicture ? loaded : result;
    const bool reuse = reusable.pixelFormat() == PixelFormat::pf24bit &&
                       reusable.width() == loaded.width() &&
                       reusable.height() == loaded.height() && coversPicture(loaded, reducer);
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

// Rows [first, end) of source reduced (and turned grey) into target, in bands when there are
// many.
void reduceRows(const Bitmap& source, Bitmap& target, const RowReduction& reduction, bool grey,
                int first, int end) {
    forEachRowBand(end - first, [&](int bandFirst, int bandEnd) {
        reduction.reduceRows(source, target, first + bandFirst, first + bandEnd);
        for (int y = first + bandFirst; grey && y < first + bandEnd; ++y) {
            turnRowGrey(target.row(y), target.width());
        }
    });
}

// What was learned of the picture while it was read, kept for this run and later ones: its
// first colours, and its palette under its size.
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
void reduceByRows(RunObjects& objects, const RowReduction& reduction, bool pictureIsView) {
    Bitmap& loaded = objects.loadedBitmap;
    Bitmap& result = objects.resultBitmap;
    if (pictureIsView && result.empty()) {
        result = std::move(loaded);
    } else if (result.pixelFormat() != PixelFormat::pf24bit || result.width() != loaded.width() ||
               result.height() != loaded.height()) {
        result = Bitmap::unfilled(loaded.width(), loaded.height());  // every row is written
    }
    reduceRows(loaded.empty() ? result : loaded, result, reduction, false, 0, result.height());
}

// The reduced (and maybe greyed) picture into result.
void reduce(RunObjects& objects, RunHost& host, bool pictureIsView) {
    IndexedImage& reducer = *objects.reducerImage;
    const int colors = host.settings().colors;
    setColourChoice(reducer, colors);
    const int size = quantizedPaletteSize(colors);
    if (const auto reduction = keptReduction(objects, size)) {
        reduceByRows(objects, *reduction, pictureIsView);
    } else {
        auto& palettes = objects.quantizedPalettes;
        const bool known = palettes.contains(size);
        if (known) {
            reducer.offerQuantizedAhead({palettes.at(size), objects.firstColours});
        }
        reducer.assign(objects.loadedBitmap);
        // A picture the run draws over is not run again.
        if (size > 0 && !known && !pictureIsView && !reducer.empty()) {
            palettes.emplace(size, paletteOfReduction(reducer, size));
        }
        reduceIntoResult(objects, reducer, pictureIsView);
    }
    const RunSettings settings = host.settings();
    if (settings.greyscaleEnabled && settings.greyscaleChecked) {
        turnGrey(objects.resultBitmap);
    }
}

// The reduction left to be done row by row while the file is written, for a picture whose
// palette and first colours are known (learned while it was read), when no mosaic needs the
// whole reduced picture first: the picture's block becomes the result as it is.
std::unique_ptr<RowReduction> reductionForLater(RunObjects& objects, RunHost& host) {
    const RunSettings s = host.settings();
    if (s.mosaic || !objects.resultBitmap.empty()) {
        return nullptr;
    }
    auto reduction = keptReduction(objects, quantizedPaletteSize(s.colors));
    if (reduction) {
        objects.resultBitmap = std::move(objects.loadedBitmap);
    }
    return reduction;
}

// The call after each column of the vertical isolated-pixel pass, for a host that lets pending
// work run there; none otherwise, which lets the pass sweep the rows instead.
std::function<void()> afterEachColumn(RunHost& host) {
    if (!host.letsPendingWorkRun()) {
        return {};
    }
    return [&host] { host.letPendingWorkRun(); };
}

// What the passes leave for the finishing steps when those draw the background and outlines.
struct PassesDone {
    int removedPixels = 0;
    bool isolatedLater = false;  // the isolated-pixel removal is left to the finishing steps
    std::optional<RgbValue> background;
    int tileSize = 1;
};

// The solid background and mosaic as the finishing steps will lay them: result is tiled as the
// picture behind the background; the background itself is left to them.
void leaveBackgroundForLater(Bitmap& result, RunHost& host, PassesDone& done) {
    if (RunSettings s = host.settings(); s.solidBackground) {
        done.background = visibleBackground(s.backgroundColor, s.outlineColor);
        if (*done.background != s.backgroundColor) {
            host.setBackgroundColor(*done.background);
        }
    }
    if (const RunSettings s = host.settings(); s.mosaic) {
        mosaicTiles(result, s.tileSize);
        done.tileSize = s.tileSize;
    }
}

// The passes on result. The picture in which the outlines are found is result itself until the
// solid background fills result; from then on work holds it (and result the fill), until a
// mosaic without the background makes the two the same again. With forLater set, the background
// and outlines are left to the finishing steps.
PassesDone runPixelPasses(RunObjects& objects, Bitmap& work, RunHost& host, const std::string& name,
                          int pictureWidth, int pictureHeight, bool forLater) {
    Bitmap& result = objects.resultBitmap;
    PassesDone done;
    if (host.settings().removeIsolatedPixels) {
        host.showStatus(" " + name + ": Removing loose pixels...");
        // Mosaic tiles take their colour from pixels the removal may change.
        done.isolatedLater = forLater && !host.settings().mosaic;
        if (!done.isolatedLater) {
            done.removedPixels = removeIsolatedPixels(result, result.width(), result.height(),
                                                      afterEachColumn(host));
        }
    }
    if (forLater) {
        leaveBackgroundForLater(result, host, done);
        return done;
    }
    bool workIsResult = true;
    if (RunSettings s = host.settings(); s.solidBackground) {
        work.assign(result);
        workIsResult = false;
        const RgbValue chosen = s.backgroundColor;
        fillBackground(result, pictureWidth, pictureHeight, s.backgroundColor, s.outlineColor);
        if (s.backgroundColor != chosen) {
            host.setBackgroundColor(s.backgroundColor);
        }
    }
    if (const RunSettings s = host.settings(); s.mosaic) {
        mosaicTiles(result, s.tileSize);
        if (!workIsResult && s.solidBackground) {
            mosaicTiles(work, s.tileSize);
        } else {
            work.clear();
            workIsResult = true;
        }
    }
    if (const RunSettings s = host.settings(); !s.noOutline) {
        host.showStatus(" " + name + ": Generating outline...");
        drawOutline(result, workIsResult ? result : work, s.outlineColor);
    }
    return done;
}

// The picture's transparency mark, taken before the run moves or changes its bitmaps.
struct PictureMark {
    bool marked;
    RgbValue color;

    // The view carries the picture's mark to its PNG file, but not a mark of the outline colour:
    // every outline and the frame would turn transparent.
    void markView(Bitmap& view, const RunSettings& s) const {
        view.setTransparent(marked && (s.noOutline || color != s.outlineColor), color);
    }
};

std::string savingText(const std::string& outputFile) {
    return " Saving " + fileNamePart(outputFile) + " ...";
}

// The steps that run whether or not the body failed; outputFile is set only when it went through.
void finish(RunObjects& objects, Bitmap& view, Bitmap& work, RunHost& host, const std::string& name,
            const std::string* outputFile, PictureMark picture) {
    // Nothing below reads the work bitmap: its memory goes before the view is worked on.
    work.clear();
    if (view.empty() && &view == &objects.loadedBitmap) {
        // The memory the result took from the picture goes back to it.
        view = std::move(objects.resultBitmap);
    } else {
        drawBitmap(view, objects.resultBitmap, 0, 0);
    }
    if (host.settings().antialias) {
        host.showStatus(" " + name + ": Antialiasing...");
        antialias(view, view.width(), view.height(), kAntialiasStrength);
    }
    const RunSettings s = host.settings();
    if (!s.noOutline) {
        frameRect(view, {0, 0, view.width(), view.height()}, s.outlineColor);
    }
    picture.markView(view, s);
    if (outputFile != nullptr) {
        host.repaintView();
        host.showSavingStatus(savingText(*outputFile), *outputFile);
        host.writeBatchPng(view, *outputFile);
    }
}

// The finishing steps of a run whose host writes the file while the view is finished: the
// result becomes the view, and the background, outlines, softening and frame are done row by
// row as the writer reads the rows; so is the isolated-pixel removal when it was left to them.
// Returns the pixels that removal replaced.
int finishWhileWriting(RunObjects& objects, Bitmap& view, RunHost& host, const std::string& name,
                       const std::string& outputFile, PictureMark picture,
                       const PassesDone& passes, const RowReduction* reduction) {
    view = std::move(objects.resultBitmap);
    const RunSettings s = host.settings();
    std::optional<RowsOnDemand> reduced;
    IsolatedRowStream::PrepareRows reduceThrough;
    if (reduction != nullptr) {
        const bool grey = s.greyscaleEnabled && s.greyscaleChecked;
        reduced.emplace(view.height(), [&view, reduction, grey](int first, int end) {
            reduceRows(view, view, *reduction, grey, first, end);
        });
        reduceThrough = [&reduced](int first, int end) { reduced->ready(first, end); };
    }
    std::unique_ptr<IsolatedRowStream> isolated;
    int removed = 0;
    if (passes.isolatedLater) {
        isolated = IsolatedRowStream::start(view, view.width(), view.height(), reduceThrough);
        if (!isolated) {
            if (reduceThrough) {
                reduceThrough(0, view.height());
            }
            removed = removeIsolatedPixels(view, view.width(), view.height(), {});
        }
    }
    FinishingSteps steps;
    if (isolated) {
        steps.rowsBefore = [&isolated](int row) { isolated->passThrough(row); };
    } else if (reduceThrough) {
        steps.rowsBefore = [&reduceThrough](int row) { reduceThrough(0, row + 1); };
    }
    steps.background = passes.background;
    steps.tileSize = passes.tileSize;
    if (!s.noOutline) {
        host.showStatus(" " + name + ": Generating outline...");
        steps.outlineSource = &view;
        steps.outlineColor = s.outlineColor;
        steps.frame = true;
    }
    if (s.antialias) {
        host.showStatus(" " + name + ": Antialiasing...");
        steps.antialiasStrength = kAntialiasStrength;
    }
    ViewFinisher finisher(view, steps);
    picture.markView(view, s);
    host.showSavingStatus(savingText(outputFile), outputFile);
    host.streamBatchPng(view, outputFile, [&finisher](int row) { finisher.finishThrough(row); });
    finisher.finishThrough(view.height() - 1);
    return isolated ? removed + isolated->removed() : removed;
}

}  // namespace

int quantizedPaletteSize(int colors) {
    if (colors == 4 || colors == 2 || colors <= 0) {
        return 0;
    }
    const int bits = std::bit_width(static_cast<unsigned>(colors)) - 1;
    return bits >= 3 && bits <= 8 ? 1 << bits : 0;
}

RunReport posterize(RunObjects& objects, Bitmap& view, RunHost& host,
                    const std::string& currentFile, const std::string* outputFile) {
    if (!objects.reducerImage) {
        throw Error("No picture to posterize");
    }
    const std::string name = fileNamePart(currentFile);
    RunReport report;
    const PictureMark picture{objects.loadedBitmap.transparent(),
                              objects.loadedBitmap.transparentColor()};
    Bitmap work;
    bool whileWriting = false;
    PassesDone passes;
    std::unique_ptr<RowReduction> reduction;
    std::uint32_t startTick = 0;
    try {
        startTick = tickCount();
        const int pictureWidth = objects.loadedBitmap.width();
        const int pictureHeight = objects.loadedBitmap.height();
        keepLearned(objects);
        const bool writesRows = outputFile != nullptr && host.writesWhileFinishing() &&
                                &view == &objects.loadedBitmap;
        if (writesRows) {
            reduction = reductionForLater(objects, host);
        }
        if (!reduction) {
            reduce(objects, host, &view == &objects.loadedBitmap);
        }
        // The result took over the picture's memory, which is the view's.
        whileWriting = writesRows && view.empty();
        passes = runPixelPasses(objects, work, host, name, pictureWidth, pictureHeight,
                                whileWriting);
        report.removedPixels = passes.removedPixels;
        host.letPendingWorkRun();
    } catch (...) {
        finish(objects, view, work, host, name, nullptr, picture);
        throw;
    }
    if (whileWriting) {
        report.removedPixels +=
            finishWhileWriting(objects, view, host, name, *outputFile, picture, passes,
                               reduction.get());
    } else {
        finish(objects, view, work, host, name, outputFile, picture);
    }
    // Modulo 2^32 and read as signed, like the wrapping system tick it stands for.
    report.milliseconds = static_cast<std::int32_t>(tickCount() - startTick);
    host.showStatus(" " + name + ": Processing time: " + std::to_string(report.milliseconds) +
                    " ms,  " + std::to_string(report.removedPixels) + " Pixels removed.");
    return report;
}

}  // namespace kamiro
