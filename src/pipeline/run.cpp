#include "run.h"

#include <bit>
#include <memory>
#include <optional>

#include "antialias.h"
#include "colour/row_reduction.h"
#include "greyscale.h"
#include "isolated/isolated_pixels.h"
#include "mosaic.h"
#include "outline.h"
#include "platform/draw.h"
#include "platform/errors.h"
#include "run_steps.h"
#include "solid_background.h"

namespace kamiro {

namespace {

using namespace pipeline_detail;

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
void reduce(RunObjects& objects, RunSettings& s, RunObserver& observer, bool pictureIsView) {
    IndexedImage& reducer = *objects.reducerImage;
    observer.settingsNow(s);
    setColourChoice(reducer, s.colors);
    const int size = quantizedPaletteSize(s.colors);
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
    observer.settingsNow(s);
    if (s.greyscaleEnabled && s.greyscaleChecked) {
        turnGrey(objects.resultBitmap);
    }
}

// The reduction left to be done row by row while the rows are pulled, for a picture whose
// palette and first colours are known (learned while it was read), when no mosaic needs the
// whole reduced picture first: the picture's block becomes the result as it is.
std::unique_ptr<RowReduction> reductionForLater(RunObjects& objects, RunSettings& s,
                                                RunObserver& observer) {
    observer.settingsNow(s);
    if (s.mosaic || !objects.resultBitmap.empty()) {
        return nullptr;
    }
    auto reduction = keptReduction(objects, quantizedPaletteSize(s.colors));
    if (reduction) {
        objects.resultBitmap = std::move(objects.loadedBitmap);
    }
    return reduction;
}

// The call after each column of the vertical isolated-pixel pass, for an observer that takes
// event points; none otherwise, which lets the pass sweep the rows instead.
std::function<void()> afterEachColumn(RunObserver& observer) {
    if (!observer.takesEventPoints()) {
        return {};
    }
    return [&observer] { observer.eventPoint(); };
}

// The background colour the fill paints, told to the observer when the rule changed it.
RgbValue chooseBackground(RunSettings& s, RunObserver& observer) {
    const RgbValue chosen = visibleBackground(s.backgroundColor, s.outlineColor);
    if (chosen != s.backgroundColor) {
        s.backgroundColor = chosen;
        observer.backgroundChosen(chosen);
    }
    return chosen;
}

// The solid background and mosaic as the finishing steps will lay them: result is tiled as the
// picture behind the background; the background itself is left to them.
void leaveBackgroundForLater(Bitmap& result, RunSettings& s, RunObserver& observer,
                             PassesDone& done) {
    observer.settingsNow(s);
    if (s.solidBackground) {
        observer.stageStarts(RunStage::Background);
        done.background = chooseBackground(s, observer);
    }
    observer.settingsNow(s);
    if (s.mosaic) {
        observer.stageStarts(RunStage::Mosaic);
        mosaicTiles(result, s.tileSize);
        done.tileSize = s.tileSize;
    }
}

// The passes on result. The picture in which the outlines are found is result itself until the
// solid background fills result; from then on work holds it (and result the fill), until a
// mosaic without the background makes the two the same again. With forLater set, the background
// and outlines are left to the finishing steps.
PassesDone runPixelPasses(RunObjects& objects, Bitmap& work, RunSettings& s, RunObserver& observer,
                          bool forLater) {
    Bitmap& result = objects.resultBitmap;
    PassesDone done;
    observer.settingsNow(s);
    if (s.removeIsolatedPixels) {
        observer.stageStarts(RunStage::IsolatedPixels);
        observer.settingsNow(s);
        // Mosaic tiles take their colour from pixels the removal may change.
        done.isolatedLater = forLater && !s.mosaic;
        if (!done.isolatedLater) {
            done.removedPixels = removeIsolatedPixels(result, result.width(), result.height(),
                                                      afterEachColumn(observer));
        }
    }
    if (forLater) {
        leaveBackgroundForLater(result, s, observer, done);
        return done;
    }
    bool workIsResult = true;
    observer.settingsNow(s);
    if (s.solidBackground) {
        observer.stageStarts(RunStage::Background);
        work.assign(result);
        workIsResult = false;
        const RgbValue background = chooseBackground(s, observer);
        fillRect(result, {0, 0, result.width() - 1, result.height() - 1}, background);
    }
    observer.settingsNow(s);
    if (s.mosaic) {
        observer.stageStarts(RunStage::Mosaic);
        mosaicTiles(result, s.tileSize);
        if (!workIsResult && s.solidBackground) {
            mosaicTiles(work, s.tileSize);
        } else {
            work.clear();
            workIsResult = true;
        }
    }
    observer.settingsNow(s);
    if (!s.noOutline) {
        observer.stageStarts(RunStage::Outline);
        drawOutline(result, workIsResult ? result : work, s.outlineColor);
    }
    return done;
}

// The steps that run whether or not the body failed.
void finish(RunObjects& objects, Bitmap& view, Bitmap& work, RunSettings& s,
            RunObserver& observer, bool pictureIsView, PictureMark picture) {
    // Nothing below reads the work bitmap: its memory goes before the view is worked on.
    work.clear();
    if (view.empty() && pictureIsView) {
        // The memory the result took from the picture goes back to it.
        view = std::move(objects.resultBitmap);
    } else {
        drawBitmap(view, objects.resultBitmap, 0, 0);
    }
    observer.settingsNow(s);
    if (s.antialias) {
        observer.stageStarts(RunStage::Antialias);
        antialias(view, view.width(), view.height(), kAntialiasStrength);
    }
    observer.settingsNow(s);
    if (!s.noOutline) {
        observer.stageStarts(RunStage::Frame);
        frameRect(view, {0, 0, view.width(), view.height()}, s.outlineColor);
    }
    picture.markView(view, s);
}

// The reduction and the passes; the finishing steps run also when they fail. forLater: as
// much as can be is left to the rows as they are pulled.
struct Body {
    PassesDone passes;
    std::unique_ptr<RowReduction> reduction;
    bool forLater = false;
};

Body runBody(RunObjects& objects, Bitmap& view, RunSettings& s, RunObserver& observer,
             bool pictureIsView, PictureMark picture) {
    if (!objects.reducerImage) {
        throw Error("No picture to posterize");
    }
    Body body;
    Bitmap work;
    try {
        keepLearned(objects);
        observer.stageStarts(RunStage::Reduce);
        if (pictureIsView) {
            body.reduction = reductionForLater(objects, s, observer);
        }
        if (!body.reduction) {
            reduce(objects, s, observer, pictureIsView);
        }
        // The result took over the picture's memory, which is the view's.
        body.forLater = pictureIsView && view.empty();
        body.passes = runPixelPasses(objects, work, s, observer, body.forLater);
        observer.eventPoint();
    } catch (...) {
        finish(objects, view, work, s, observer, pictureIsView, picture);
        throw;
    }
    if (!body.forLater) {
        finish(objects, view, work, s, observer, pictureIsView, picture);
    }
    return body;
}

}  // namespace

int quantizedPaletteSize(int colors) {
    if (colors == 4 || colors == 2 || colors <= 0) {
        return 0;
    }
    const int bits = std::bit_width(static_cast<unsigned>(colors)) - 1;
    return bits >= 3 && bits <= 8 ? 1 << bits : 0;
}

int posterize(RunObjects& objects, Bitmap& view, RunSettings settings, RunObserver& observer) {
    const PictureMark picture{objects.loadedBitmap.transparent(),
                              objects.loadedBitmap.transparentColor()};
    return runBody(objects, view, settings, observer, false, picture).passes.removedPixels;
}

PosterRows posterize(Bitmap loaded, std::optional<QuantizedAhead> learned, RunSettings settings,
                     RunObserver& observer) {
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.learnedAhead = std::move(learned);
    objects.loadedBitmap = std::move(loaded);
    const PictureMark picture{objects.loadedBitmap.transparent(),
                              objects.loadedBitmap.transparentColor()};
    // The picture itself serves as the view: nothing needs it once the reduction has read it.
    Bitmap& view = objects.loadedBitmap;
    Body body = runBody(objects, view, settings, observer, true, picture);
    if (!body.forLater) {
        return finishedPoster(std::move(view), body.passes.removedPixels);
    }
    return rowsLeftToFinish(std::move(objects.resultBitmap), std::move(body.reduction), settings,
                            observer, picture, body.passes);
}

}  // namespace kamiro
