#include "isolated_by_rows.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "horizontal_isolated.h"
#include "isolated_fixup.h"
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

// A pixel the vertical step replaced, with its place and its colour before.
struct Noted {
    int x;
    int y;
    std::uint32_t original;
};

// Columns [first, end), swept down the rows on one thread.
//
// The fix-up needs the colour before of a replaced pixel only where it may redo the row or look
// at it as the pixel below, so the strip tracks where that can be. A pixel is unsettled when its
// result may differ from the true one: the carry into row 0 is guessed, so row 0 of every column
// but the first comes after an unsettled pixel; a pixel is unsettled when the pixel above it is
// and it differs from the pixel below (equal, it is never replaced), or when the pixel left of it
// is and it takes that pixel's colour. A row may be redone where the pixel above or the pixel to
// the left is unsettled.
struct Strip {
    int first = 0;
    int end = 0;
    // Column end-1 of each row as the horizontal step leaves it, the colour the next strip's
    // horizontal step carries in (the pixel itself may be replaced from above by then), and
    // whether the vertical step left it unsettled.
    std::vector<std::uint32_t> lastAlong;
    std::vector<std::uint8_t> lastUnsettled;
    // Per column, for the row above the one being swept: unsettled, may be redone.
    std::vector<std::uint8_t> unsettled;
    std::vector<std::uint8_t> mayRedo;
    std::vector<Noted> replaced;  // where the fix-up may need them, row after row
    int removed = 0;
    std::atomic<int> rowsDone{0};  // rows finished down; kStopped once the strip has stopped
};

// What the strips share and only read.
struct Sweep {
    Bitmap& bitmap;
    int width;
    int height;
    // Into row y along: the last pixel of row y-1, which the horizontal pass never replaces
    // (black for row 1, the first row it visits).
    std::vector<std::uint32_t> alongCarry;
    // Into row 0 of column x down, as a row of pixels above row 0: known for column 1 (the last
    // pixel of the picture, where the horizontal pass ends), guessed for the others as the bottom
    // of the column before was. One pixel more, for the wide reads.
    std::vector<std::uint8_t> downCarry;
};

Sweep startSweep(Bitmap& bitmap, int width, int height) {
    Sweep sweep{bitmap, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(height)),
                std::vector<std::uint8_t>(3 * (static_cast<std::size_t>(width) + 1))};
    for (int y = 2; y < height; ++y) {
        sweep.alongCarry[static_cast<std::size_t>(y)] =
            packedPixel(pixelAt(bitmap.row(y - 1), width - 1));
    }
    const std::uint8_t* bottom = bitmap.row(height - 2);
    storePacked(pixelAt(sweep.downCarry.data(), 1),
                packedPixel(pixelAt(bitmap.row(height - 1), width - 1)));
    for (int x = 2; x < width; ++x) {
        copyPixel(pixelAt(sweep.downCarry.data(), x), pixelAt(bottom, x - 1));
    }
    return sweep;
}

// The vertical step along part of a row, carried from pixel to pixel.
struct DownState {
    std::uint32_t left;  // the result left of the next pixel
    bool leftUnsettled;
    int removed;
};

// Columns [first, end) of row y down (offset: the strip's first column), from the results in the
// row above. Without branches on the colours, which change too often in a photo to be guessed;
// all state in locals, as the pixel writes could alias anything reached through memory. Wide
// reads only where the byte after each pixel is the strip's own.
template <bool Wide>
void spanDown(const std::uint8_t* above, std::uint8_t* row, const std::uint8_t* below, int y,
              int first, int end, int offset, Strip& strip, DownState& state) {
    const auto read = [](const std::uint8_t* pixel) {
        return Wide ? packedPixelWide(pixel) : packedPixel(pixel);
    };
    std::uint8_t* unsettled = strip.unsettled.data();
    std::uint8_t* mayRedo = strip.mayRedo.data();
    std::uint32_t left = state.left;
    std::uint32_t leftUnsettled = state.leftUnsettled ? 1 : 0;
    int removed = 0;
    for (int x = first; x < end; ++x) {
        const std::uint32_t prev = read(pixelAt(above, x));
        const std::uint32_t value = read(pixelAt(row, x));
        const std::uint32_t under = read(pixelAt(below, x));
        const std::uint32_t replace = static_cast<std::uint32_t>(value != prev) &
                                      static_cast<std::uint32_t>(under == prev);
        left = value ^ ((left ^ value) & (0u - replace));  // replace ? left : value
        storePacked(pixelAt(row, x), left);
        const auto i = static_cast<std::size_t>(x - offset);
        const std::uint32_t aboveUnsettled = unsettled[i];
        const std::uint32_t redo = aboveUnsettled | leftUnsettled;
        if ((replace & (redo | mayRedo[i])) != 0) [[unlikely]] {
            strip.replaced.push_back({x, y, value});
        }
        leftUnsettled = (aboveUnsettled & static_cast<std::uint32_t>(value != under)) |
                        (leftUnsettled & replace);
        unsettled[i] = static_cast<std::uint8_t>(leftUnsettled);
        mayRedo[i] = static_cast<std::uint8_t>(redo);
        removed += static_cast<int>(replace);
    }
    state = {left, leftUnsettled != 0, state.removed + removed};
}

// Row y of the strip's columns down, once row y+1 is done along; unsettledLeft for the pixel
// left of the strip. Returns whether the strip's last pixel is unsettled.
bool rowDown(const std::uint8_t* above, std::uint8_t* row, const std::uint8_t* below, int y,
             bool unsettledLeft, Strip& strip) {
    const int first = strip.first;
    const int end = strip.end;
    DownState state{packedPixel(pixelAt(row, first - 1)), unsettledLeft, 0};
    spanDown<true>(above, row, below, y, first, end - 1, first, strip, state);
    spanDown<false>(above, row, below, y, end - 1, end, first, strip, state);
    strip.removed += state.removed;
    return state.leftUnsettled;
}

// Row y+1 along, then row y down, in the strip's columns; the strip to the left (if any) has
// done the same for this y.
void sweepRow(const Sweep& sweep, Strip& strip, const Strip* left, int y) {
    std::uint8_t* row = sweep.bitmap.row(y);
    std::uint8_t* below = sweep.bitmap.row(y + 1);
    const auto at = static_cast<std::size_t>(y);
    std::uint32_t carried = left == nullptr ? sweep.alongCarry[at + 1] : left->lastAlong[at + 1];
    strip.removed += horizontalSpan(below, strip.first, strip.end, sweep.width, carried);
    const std::uint8_t* above = y == 0 ? sweep.downCarry.data() : sweep.bitmap.row(y - 1);
    const bool leftUnsettled = left != nullptr && left->lastUnsettled[at] != 0;
    const bool lastUnsettled = rowDown(above, row, below, y, leftUnsettled, strip);
    if (!strip.lastAlong.empty()) {
        strip.lastAlong[at + 1] = carried;
        strip.lastUnsettled[at] = static_cast<std::uint8_t>(lastUnsettled);
    }
}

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
