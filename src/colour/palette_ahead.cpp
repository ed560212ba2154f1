/*
 * Lets a decoder's thread and a worker thread share one picture: rowsReady raises ready_, work
 * files the rows between filed_ and ready_, and pictureEnds waits for the last of them or drops
 * the picture. One mutex guards the counters and flags, and one condition variable announces their
 * changes in both directions. The quantizer and the first colours are filled outside the lock, so
 * busy_ must be false before they are replaced.
 */
#include "palette_ahead.h"

#include <algorithm>
#include <system_error>

#include "banded_mapping.h"
#include "color_lookup.h"
#include "platform/row_bands.h"
#include "reduce_bitmap.h"

namespace kamiro {

namespace {

constexpr int kDepthBits = 8;
// Rows filed between two looks at the lock, so that a picture given up is let go of soon.
constexpr int kRowsAtOnce = 8;

}  // namespace

PaletteAhead::PaletteAhead(int count) : count_(std::clamp(count, 1, 256)) {}

PaletteAhead::~PaletteAhead() {
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PaletteAhead::rowsReady(const Bitmap& picture, int endRow) {
    std::unique_lock guard(lock_);
    if (failed_ || picture.empty()) {
        return;
    }
    if (picture.row(0) != firstRow_) {
        // The worker may still be filing rows of the previous picture into the quantizer that
        // startOver replaces.
        waitUntilIdle(guard);
        startOver(picture);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { work(); });
            } catch (const std::system_error&) {
                failed_ = true;  // only a head start is lost: the reduction quantizes itself
                return;
            }
        }
    }
    // Never moves back and never passes the end: with 40 of 100 rows ready, 32 leaves 40 and 120
    // gives 100.
    ready_ = std::clamp(endRow, ready_, height_);
    changed_.notify_all();
}

void PaletteAhead::startOver(const Bitmap& picture) {
    firstRow_ = picture.row(0);
    stride_ = picture.stride();
    width_ = picture.width();
    height_ = picture.height();
    ready_ = 0;
    filed_ = 0;
    complete_ = false;
    quantizer_ = std::make_unique<ColorQuantizer>(count_, kDepthBits);
    firstColours_.assign(FastColorLookup::kCellCount, kUnseenCell);
}

void PaletteAhead::pictureEnds(const Bitmap&, bool complete) {
    std::unique_lock guard(lock_);
    if (complete && ready_ == height_) {
        // A failed worker files nothing more, so failed_ must end this wait too.
        changed_.wait(guard, [this] { return filed_ == height_ || failed_; });
        complete_ = filed_ == height_ && !failed_;
        return;
    }
    // The block is about to go: stop reading it and forget it.
    firstRow_ = nullptr;
    waitUntilIdle(guard);
    complete_ = false;
}

void PaletteAhead::waitUntilIdle(std::unique_lock<std::mutex>& guard) {
    changed_.wait(guard, [this] { return !busy_; });
}

// The picture is recognised by the address of its first row and its size, so a copy in another
// block yields nothing.
std::optional<QuantizedAhead> PaletteAhead::learnedOf(const Bitmap& picture) {
    std::lock_guard guard(lock_);
    if (!complete_ || failed_ || picture.empty() || picture.pixelFormat() != PixelFormat::pf24bit ||
        picture.row(0) != firstRow_ || picture.width() != width_ || picture.height() != height_) {
        return std::nullopt;
    }
    return QuantizedAhead{paletteOfQuantizer(*quantizer_, count_), firstColours_};
}

void PaletteAhead::work() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] {
            return stop_ || (firstRow_ != nullptr && filed_ < ready_ && !failed_);
        });
        if (stop_) {
            return;
        }
        const int from = filed_;
        const int to = std::min(ready_, from + kRowsAtOnce);
        const std::uint8_t* first = firstRow_;
        // Marks the block as being read while the lock is released, so that the decoder can report
        // more rows meanwhile.
        busy_ = true;
        guard.unlock();
        bool ok = true;
        try {
            for (int y = from; y < to; ++y) {
                const std::uint8_t* row = first + static_cast<std::size_t>(y) * stride_;
                quantizer_->addRow(row, width_);
                findFirstColoursOfRow(row, width_, y % 2 == 0, firstColours_.data());
            }
        } catch (...) {
            ok = false;
        }
        guard.lock();
        busy_ = false;
        failed_ = failed_ || !ok;
        // pictureEnds may have cleared firstRow_ during the batch; its rows then no longer count
        // as filed.
        if (first == firstRow_) {
            filed_ = to;
        }
        changed_.notify_all();
    }
}

PictureAndPalette readQuantizing(const std::function<Bitmap(RowWatcher*)>& load, int count) {
    // Pictures run side by side keep their passes on one thread each: no thread beside either.
    if (count <= 0 || rowBandWorkers() < 2) {
        return {load(nullptr), std::nullopt};
    }
    PaletteAhead ahead(count);
    PictureAndPalette read{load(&ahead), std::nullopt};
    read.learned = ahead.learnedOf(read.picture);
    return read;
}

}  // namespace kamiro
