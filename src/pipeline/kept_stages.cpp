// The reduced picture kept between the window's runs of one picture.

#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/row_bands.h"
#include "run_steps.h"

namespace kamiro::pipeline_detail {

namespace {

// The pixels of from into to, whose block is used again when it fits.
void copyPixels(const Bitmap& from, Bitmap& to) {
    // The new block needs no fill, since the loop below writes the full width of every row.
    if (to.pixelFormat() != PixelFormat::pf24bit || to.width() != from.width() ||
        to.height() != from.height()) {
        to = Bitmap::unfilled(from.width(), from.height());
    }
    const std::size_t bytes = static_cast<std::size_t>(from.width()) * 3;
    forEachRowBand(from.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            std::memcpy(to.row(y), from.row(y), bytes);
        }
    });
}

}  // namespace

// The two greyscale flags become one: checked but not enabled gives the same key as no greyscale
// at all.
KeptStages::Key keyOf(int reach, const RunSettings& s) {
    return {reach, s.colors, s.greyscaleEnabled && s.greyscaleChecked, s.palette};
}

// The reverse of keyOf: both greyscale flags take the key's one value, so keyOf on the result
// gives the same key again.
RunSettings reducedBy(const KeptStages::Key& key, RunSettings s) {
    s.smoothReach = key.smoothReach;
    s.colors = key.colors;
    s.greyscaleEnabled = key.grey;
    s.greyscaleChecked = key.grey;
    s.palette = key.palette;
    return s;
}

bool reducedIsKept(const RunObjects& objects, const RunPlan& plan, int reach) {
    const KeptStages& kept = objects.kept;
    // An empty key matches nothing. A picture already cleaned of isolated pixels cannot serve a
    // run that keeps them, while an uncleaned one serves both, as the removal can still follow.
    return plan.road == Road::IntoView && objects.keepStages &&
           kept.key == keyOf(reach, plan.settings) &&
           (!kept.isolatedRemoved || plan.settings.removeIsolatedPixels) &&
           kept.picture.width() == objects.loadedBitmap.width() &&
           kept.picture.height() == objects.loadedBitmap.height();
}

void keepResult(RunObjects& objects, const RunPlan& plan, bool isolatedRemoved, int removed) {
    KeptStages& kept = objects.kept;
    // Dropped before the picture is touched, so a copy that throws midway leaves no key vouching
    // for half-written rows.
    kept.key.reset();
    if (!objects.keepStages || !plan.reducedKey ||
        objects.resultBitmap.pixelFormat() != PixelFormat::pf24bit) {
        kept.picture.clear();
        return;
    }
    try {
        copyPixels(objects.resultBitmap, kept.picture);
    } catch (const Error& e) {
        // The copy only saves later runs time: short of memory, the run goes on without it.
        if (e.kind() != ErrorKind::OutOfMemory) {
            throw;
        }
        kept.picture.clear();
        return;
    }
    // Set only once the copy is complete, because reducedIsKept takes a matching key as proof of a
    // usable picture.
    kept.key = plan.reducedKey;
    kept.isolatedRemoved = isolatedRemoved;
    kept.removedPixels = removed;
}

void takeKept(RunObjects& objects, RunPlan& plan) {
    // The exchange clears the flag, so a second call copies nothing. The picture is copied, not
    // moved, which leaves the kept one for later runs.
    if (std::exchange(plan.resultFromKept, false)) {
        copyPixels(objects.kept.picture, objects.resultBitmap);
    }
}

}  // namespace kamiro::pipeline_detail
