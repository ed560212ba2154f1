#include "isolated_by_rows.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "isolated_fixup.h"
#include "isolated_sweep.h"
#include "pipeline/pixel_area.h"
#include "platform/row_bands.h"

namespace kamiro::pipeline_detail {

namespace {

// Strips narrower than this are not worth a thread.
constexpr int kMinStripColumns = 64;

// A strip tells the next of its progress in this many rows at a time: waking a waiting thread
// for every row would cost more than the row.
constexpr int kRowsPerNotice = 16;

// The rows a strip reports done once it has stopped, finished or not.
constexpr int kStopped = INT_MAX;

void stop(Strip& strip) {
    strip.rowsDone.store(kStopped, std::memory_order_release);
    strip.rowsDone.notify_all();
}

// The strip's rows from the top, each once the strip to the left has done it; along: both
// steps, else the step down alone.
void sweepStrip(const Sweep& sweep, Strip& strip, const Strip* left, bool along) {
    try {
        int ready = left == nullptr ? sweep.height : 0;
        for (int y = 0; y <= sweep.height - 2; ++y) {
            while (ready <= y) {
                left->rowsDone.wait(ready, std::memory_order_acquire);
                ready = left->rowsDone.load(std::memory_order_acquire);
            }
            if (left != nullptr && ready == kStopped) {
                stop(strip);  // the strip to the left failed; its exception is the one passed on
                return;
            }
            if (along) {
                sweepRow(sweep, strip, left, y);
            } else {
                sweepRowDown(sweep, strip, left, y);
            }
            if ((y + 1) % kRowsPerNotice == 0 || y == sweep.height - 2) {
                strip.rowsDone.store(y + 1, std::memory_order_release);
                strip.rowsDone.notify_all();
            }
        }
    } catch (...) {
        stop(strip);
        throw;
    }
}

// The noted replacements gathered by column, each column's in row order.
class ReplacementsByColumn {
  public:
    ReplacementsByColumn(const std::vector<Strip>& strips, int width)
        : start_(static_cast<std::size_t>(width) + 1) {
        for (const Strip& strip : strips) {
            for (const Noted& n : strip.replaced) {
                ++start_[static_cast<std::size_t>(n.x) + 1];
            }
        }
        for (std::size_t x = 1; x < start_.size(); ++x) {
            start_[x] += start_[x - 1];
        }
        all_.resize(start_.back());
        std::vector<std::size_t> filled(start_.begin(), start_.end() - 1);
        for (const Strip& strip : strips) {
            for (const Noted& n : strip.replaced) {
                all_[filled[static_cast<std::size_t>(n.x)]++] = {n.y, n.original};
            }
        }
    }

    std::span<const Replacement> of(int x) const {
        const auto at = static_cast<std::size_t>(x);
        return std::span<const Replacement>(all_).subspan(start_[at], start_[at + 1] - start_[at]);
    }

  private:
    std::vector<std::size_t> start_;  // column x's replacements are all_[start_[x], start_[x+1])
    std::vector<Replacement> all_;
};

// Columns [first, end) in order with the true colour carried into each, the bottom of the column
// before as it ended; a column is redone where that differs from the guess or the column before
// changed. Returns the change in the count.
int fixColumnTops(const Sweep& sweep, const std::vector<Strip>& strips, int first, int end) {
    int removed = 0;
    std::optional<ReplacementsByColumn> replaced;
    std::vector<int> leftChanged;
    const std::uint8_t* bottom = sweep.bitmap.row(sweep.height - 2);
    for (int x = first; x < end; ++x) {
        const std::uint32_t carried = packedPixel(pixelAt(bottom, x - 1));
        const std::uint32_t guessed = packedPixel(pixelAt(sweep.downCarry.data(), x));
        if (carried == guessed && leftChanged.empty()) {
            continue;
        }
        if (!replaced) {
            replaced.emplace(strips, sweep.width);
        }
        leftChanged = fixColumn(sweep.bitmap, x, sweep.height, carried, guessed, leftChanged,
                                replaced->of(x), removed);
    }
    return removed;
}

// Strips over columns [first, end), as many as workers allow; the colour carried into the
// first column is known, those into the others are guessed.
std::vector<Strip> stripsOver(int first, int end, int height) {
    const int columns = end - first;
    const int count = std::clamp(rowBandWorkers(), 1, std::max(1, columns / kMinStripColumns));
    std::vector<Strip> strips(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        Strip& strip = strips[static_cast<std::size_t>(k)];
        rowBand(columns, count, k, strip.first, strip.end);
        strip.first += first;
        strip.end += first;
        const auto width = static_cast<std::size_t>(strip.end - strip.first);
        strip.unsettled.assign(width, 1);  // row 0 follows the guessed carry ...
        if (k == 0) {
            strip.unsettled.front() = 0;  // ... but in the first column, where it is known
        }
        strip.mayRedo.assign(width, 0);
        if (k + 1 < count) {
            strip.lastAlong.resize(static_cast<std::size_t>(height));
            strip.lastUnsettled.resize(static_cast<std::size_t>(height));
        }
    }
    return strips;
}

// The strips swept side by side, then the columns after first fixed up in order. Returns the
// pixels replaced.
int sweepStrips(const Sweep& sweep, std::vector<Strip>& strips, bool along) {
    forEachBand(static_cast<int>(strips.size()), [&](int k) {
        const auto at = static_cast<std::size_t>(k);
        sweepStrip(sweep, strips[at], k > 0 ? &strips[at - 1] : nullptr, along);
    });
    int removed = fixColumnTops(sweep, strips, strips.front().first + 1, strips.back().end);
    for (const Strip& strip : strips) {
        removed += strip.removed;
    }
    return removed;
}

}  // namespace

int removeIsolatedPixelsByRows(Bitmap& bitmap, int width, int height) {
    if (width < 2 || height < 2) {
        return 0;
    }
    requirePixelArea(bitmap, width, height);
    const Sweep sweep = startSweep(bitmap, width, height);
    std::vector<Strip> strips = stripsOver(1, width, height);
    return sweepStrips(sweep, strips, true);
}

}  // namespace kamiro::pipeline_detail
