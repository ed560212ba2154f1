#pragma once
// One posterize run: the reduction, the pixel passes and the finished view.
// No paths, files or texts: the run takes a picture and settings and tells an observer what it
// does; the window and the command line turn that into their texts (run_texts.h) and write the
// files themselves. Its two entry points are the two roads of one plan: posterizeIntoView for
// the window, posterizeRows for the writers (docs/architecture.md).
//
// What stays with the caller: the wait cursor, the processing time, the thread the run works
// on, enabling Save after a run that returned normally, and, in a batch, writing the file and
// releasing the run objects.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "colour/indexed_image.h"
#include "colour/palette_road.h"
#include "colour/quantized_ahead.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/errors.h"
#include "platform/palette.h"

namespace kamiro {

struct RunSettings {
    int colors = 32;  // 2, 4, 8, 16, 32, 64, 128 or 256
    bool greyscaleEnabled = true;
    bool greyscaleChecked = false;
    bool removeIsolatedPixels = true;
    bool solidBackground = false;
    bool mosaic = false;
    int tileSize = 5;  // 2..99
    bool noOutline = false;
    bool antialias = false;
    RgbValue outlineColor = kBlack;
    RgbValue backgroundColor = kWhite;
    // The poster look, for large pictures; each is off as it stands here. The smoothing's reach
    // before the reduction (0: none, else 1..20, smoothing.h), the smallest area of one colour
    // after the isolated pixels (0: none, else 2..100000, smallest_area.h), and the width of the
    // outlines and the frame (1..50, wide_outline.h).
    int smoothReach = 0;
    int minArea = 0;
    int outlineWidth = 1;
    // The palette beside the octree's, if any (palette_road.h); the default is the octree's.
    PaletteRoad palette;
};

// The stages of a run, in the order of the plan; the texts of the window and the command line
// are made of them (run_texts.h).
enum class RunStage {
    Smooth,
    Reduce,
    IsolatedPixels,
    SmallestArea,
    Background,
    Mosaic,
    Outline,
    Antialias,
    Frame
};

// How many times a run reads its settings (RunObserver::settingsNow): once where each stage
// starts, on or not, so once a RunStage in a run that goes through.
inline constexpr int kSettingsReads = 9;

// Thrown by a run whose observer asked it to stop (RunObserver::stopRequested); callers catch it
// where they catch the run's other errors.
class RunCancelled : public Error {
  public:
    RunCancelled() : Error(ErrorKind::Cancelled, "The run was stopped") {}
};

// What a run tells whoever watches it. Every event has a default that ignores it.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // Where each stage starts, before it is known whether the stage is on, the run takes its
    // settings as they stand now: the one point where a change made during a run takes effect
    // (the window's controls, changed while the run works on its thread). kSettingsReads calls in a
    // run that goes through. Left alone, the settings stay as they were given.
    virtual void settingsNow(RunSettings& /*settings*/) {}
    // A stage is about to work on the picture (only the stages the settings ask for).
    virtual void stageStarts(RunStage /*stage*/) {}
    // How far the run is: the stage and the part of it done, rising from 0 where it starts to 1,
    // on both roads, as docs/architecture.md ("Progress") describes.
    virtual void progress(RunStage /*stage*/, double /*fraction*/) {}
    // Asked before each stage up to the outlines starts and once before the finishing steps: true
    // stops the run there, which then throws RunCancelled (the window's run still finishes its
    // view first, as after any error).
    virtual bool stopRequested() { return false; }
    // The solid background took another colour than the one asked for (that one equalled the
    // outline colour); later runs are to use it.
    virtual void backgroundChosen(RgbValue /*color*/) {}
    // The smallest area merged this many areas into their neighbours.
    virtual void areasMerged(std::int64_t /*count*/) {}
};

// The size of the palette the run's quantizer makes for a colour count; 0 when the run does not
// quantize (2 and 4 colours use fixed palettes; other counts fail in the run).
int quantizedPaletteSize(int colors);

// The picture as the window's last run of it reduced it, kept so that a run whose settings
// differ only in a later stage starts there instead of reducing again: one copy of the
// picture's size, keyed by every setting the reduction reads, after the isolated-pixel removal
// when that run made it.
struct KeptStages {
    struct Key {
        int smoothReach = 0;
        int colors = 0;
        bool grey = false;
        PaletteRoad palette;
        friend bool operator==(const Key&, const Key&) = default;
    };

    std::optional<Key> key;
    Bitmap picture;
    // Whether the isolated-pixel removal was done on picture, and the pixels it replaced.
    bool isolatedRemoved = false;
    int removedPixels = 0;
};

// The objects that live from one Open to the next.
struct RunObjects {
    std::unique_ptr<IndexedImage> reducerImage;
    Bitmap loadedBitmap;
    Bitmap resultBitmap;
    // The palettes the quantizer made of loadedBitmap, by size: while the picture stays as
    // loaded (the window), a later run to as many colours takes its palette from here.
    std::map<int, LogicalPalette> quantizedPalettes;
    // What was learned of loadedBitmap while it was read, for the run that follows, which keeps
    // its palette above and its first colours below.
    std::optional<QuantizedAhead> learnedAhead;
    // The first colour of every colour cell of loadedBitmap in walk order, once learned (empty
    // until then): with a kept palette, a run reduces the picture row by row straight into its
    // result instead of quantizing, mapping to indices and drawing them back.
    std::vector<std::uint32_t> firstColours;
    // What the window's runs keep of their stages for the next (the writers' road keeps none),
    // unless keepStages is off: a picture posterized once (the window's batch) keeps nothing.
    KeptStages kept;
    bool keepStages = true;
};

// The window's road, always from objects.loadedBitmap, into view, a bitmap of its own that should
// have the picture's size, as the window's view has after Open. Every row of the result is pulled
// through the background and outlines, which objects.resultBitmap keeps; the result is drawn
// into the view (an empty result leaves it as it was), whose every row is then pulled through
// the softening and frame: the same row steps the command line's writers pull. The view ends
// with the picture's transparency mark, except a mark of the outline colour when the run drew
// outlines. Returns the pixels the isolated-pixel removal replaced.
//
// An exception from the reduction or the stages still lets the rows be pulled through every
// step whose stage had started, and the view be drawn, softened and framed, then passes on; an
// exception in a finishing step skips the steps after it. A missing reducer image is refused at
// once.
int posterizeIntoView(RunObjects& objects, Bitmap& view, const RunSettings& settings,
                      RunObserver& observer);

// A poster whose last steps are done as its rows are pulled, from the top: a writer takes each
// row as soon as it is final while the rows below are still being worked on.
class PosterRows {
  public:
    PosterRows(PosterRows&&) noexcept;
    PosterRows& operator=(PosterRows&&) noexcept;
    ~PosterRows();

    // The poster; rows 0 .. lastRow are final once finishThrough(lastRow) returned.
    const Bitmap& picture() const;
    // Called with growing lastRow; the poster is whole once the last row is asked for.
    void finishThrough(int lastRow);
    // Finishes every row and hands the poster over.
    Bitmap take();
    // The pixels the isolated-pixel removal replaced; complete once every row is final.
    int removedPixels() const;

    struct State;
    explicit PosterRows(std::unique_ptr<State> state);

  private:
    std::unique_ptr<State> state_;
};

// The writers' road, for a picture the caller needs no more (the command line): the result
// takes over the picture's memory where it can, which saves a picture's worth, and the
// background, outlines, softening and frame (and, for a picture whose palette was learned while
// it was read, the reduction and isolated-pixel removal) are left to the rows as they are
// pulled. learned is what a quantizer learned of the picture while it was read. The rows come
// out as the window's road gives its view; the events are the same, the progress of the stages
// left to the rows told as they are pulled: observer must outlive the PosterRows. An exception
// passes on.
PosterRows posterizeRows(Bitmap picture, std::optional<QuantizedAhead> learned,
                         const RunSettings& settings, RunObserver& observer);

}  // namespace kamiro
