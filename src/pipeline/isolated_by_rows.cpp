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
#include "pixel_area.h"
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

void sweepStrip(const Sweep& sweep, Strip& strip, const Strip* left) {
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
            sweepRow(sweep, strip, left, y);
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

// The columns in order with the true colour carried into each, the bottom of the column before
// as it ended; a column is redone where that differs from the guess or the column before
// changed. Returns the change in the count.
int fixColumnTops(const Sweep& sweep, const std::vector<Strip>& strips) {
    int removed = 0;
    std::optional<ReplacementsByColumn> replaced;
    std::vector<int> leftChanged;
    const std::uint8_t* bottom = sweep.bitmap.row(sweep.height - 2);
    for (int x = 2; x < sweep.width; ++x) {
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

void prepareStrips(std::vector<Strip>& strips, int columns, int height) {
    const int count = static_cast<int>(strips.size());
    for (int k = 0; k < count; ++k) {
        Strip& strip = strips[static_cast<std::size_t>(k)];
        rowBand(columns, count, k, strip.first, strip.end);
        ++strip.first;
        ++strip.end;
        const auto width = static_cast<std::size_t>(strip.end - strip.first);
        strip.unsettled.assign(width, 1);  // row 0 follows the guessed carry ...
        if (k == 0) {
            strip.unsettled.front() = 0;  // ... but in column 1, where it is known
        }
        strip.mayRedo.assign(width, 0);
        if (k + 1 < count) {
            strip.lastAlong.resize(static_cast<std::size_t>(height));
            strip.lastUnsettled.resize(static_cast<std::size_t>(height));
        }
    }
}

}  // namespace

int removeIsolatedPixelsByRows(Bitmap& bitmap, int width, int height) {
    if (width < 2 || height < 2) {
        return 0;
    }
    requirePixelArea(bitmap, width, height);
    const Sweep sweep = startSweep(bitmap, width, height);
    const int columns = width - 1;
    const int count = std::clamp(rowBandWorkers(), 1, std::max(1, columns / kMinStripColumns));
    std::vector<Strip> strips(static_cast<std::size_t>(count));
    prepareStrips(strips, columns, height);
    forEachBand(count, [&](int k) {
        const auto at = static_cast<std::size_t>(k);
        sweepStrip(sweep, strips[at], k > 0 ? &strips[at - 1] : nullptr);
    });
    int removed = fixColumnTops(sweep, strips);
    for (const Strip& strip : strips) {
        removed += strip.removed;
    }
    return removed;
}

}  // namespace kamiro::pipeline_detail
