#include "isolated_schedules.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "isolated_pixels.h"
#include "pipeline/pixel_area.h"
#include "platform/row_bands.h"

namespace kamiro::pipeline_detail {

namespace {

// The sweep: the step the row schedules are made of, row y+1 along, then row y down, in a strip
// of columns.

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
    std::atomic<int> rowsDone{0};  // rows finished down; INT_MAX once the strip has stopped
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
    // pixel of the picture, where the horizontal pass ends); for the others guessed as the bottom
    // of the column before was, unless it was found out first. One pixel more, for the wide
    // reads.
    std::vector<std::uint8_t> downCarry;
};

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
        const std::uint32_t replace = isolated(value, prev, under);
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

// Sweep::downCarry of columns [first, end), first >= 2: the bottom (row height-2) of the column
// left of each as it is now, which is the true carry once that column is final.
void carryBottoms(Sweep& sweep, int first, int end) {
    const std::uint8_t* bottom = sweep.bitmap.row(sweep.height - 2);
    for (int x = first; x < end; ++x) {
        copyPixel(pixelAt(sweep.downCarry.data(), x), pixelAt(bottom, x - 1));
    }
}

// The sweep of the first width × height pixels of bitmap, with the colour carried into each
// column's row 0 guessed as the bottom of the column before is now.
Sweep startSweep(Bitmap& bitmap, int width, int height) {
    Sweep sweep{bitmap, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(height)),
                std::vector<std::uint8_t>(3 * (static_cast<std::size_t>(width) + 1))};
    for (int y = 2; y < height; ++y) {
        sweep.alongCarry[static_cast<std::size_t>(y)] =
            packedPixel(pixelAt(bitmap.row(y - 1), width - 1));
    }
    storePacked(pixelAt(sweep.downCarry.data(), 1),
                packedPixel(pixelAt(bitmap.row(height - 1), width - 1)));
    carryBottoms(sweep, 2, width);
    return sweep;
}

// Row y+1 along, then row y down, in the strip's columns; the strip to the left (if any) has
// done the same for this y.
void sweepRow(const Sweep& sweep, Strip& strip, const Strip* left, int y) {
    const auto at = static_cast<std::size_t>(y);
    std::uint32_t carried = left == nullptr ? sweep.alongCarry[at + 1] : left->lastAlong[at + 1];
    strip.removed +=
        horizontalSpan(sweep.bitmap.row(y + 1), strip.first, strip.end, sweep.width, carried);
    if (!strip.lastAlong.empty()) {
        strip.lastAlong[at + 1] = carried;
    }
    const std::uint8_t* above = y == 0 ? sweep.downCarry.data() : sweep.bitmap.row(y - 1);
    const bool leftUnsettled = left != nullptr && left->lastUnsettled[at] != 0;
    const bool lastUnsettled =
        rowDown(above, sweep.bitmap.row(y), sweep.bitmap.row(y + 1), y, leftUnsettled, strip);
    if (!strip.lastUnsettled.empty()) {
        strip.lastUnsettled[at] = static_cast<std::uint8_t>(lastUnsettled);
    }
}

// The fix-up shared by the speculative schedules: a column worked from a guessed carried colour
// or a left column that later changed is made what the columns in order give.

// A pixel the speculative pass replaced, with its colour before.
struct Replacement {
    int row;
    std::uint32_t original;
};

// Column x once column x-1 is final: redoes the rows from the first where the carried colour or
// the left neighbour (leftChanged: the rows of column x-1 that changed, ascending) differs from
// what the speculative pass saw, for as long as the result differs from its result. replaced
// holds that pass's replacements in column x, in row order. Returns the rows whose colour
// changed; adds the change in count to removed.
std::vector<int> fixColumn(Bitmap& bitmap, int x, int height, std::uint32_t carried,
                           std::uint32_t carrySeen, const std::vector<int>& leftChanged,
                           std::span<const Replacement> replaced, int& removed) {
    std::vector<int> changed;
    const auto at = [&bitmap, x](int y) { return pixelAt(bitmap.row(y), x); };
    const auto replacementAt = [&replaced](int y) {
        const auto it = std::lower_bound(replaced.begin(), replaced.end(), y,
                                         [](const Replacement& r, int row) { return r.row < row; });
        return it != replaced.end() && it->row == y ? &*it : nullptr;
    };
    std::size_t nextLeft = 0;
    int y = 0;
    std::uint32_t prev = carried;
    if (carried == carrySeen) {
        if (leftChanged.empty()) {
            return changed;
        }
        y = leftChanged.front();
        prev = y == 0 ? carried : packedPixel(at(y - 1));
    }
    while (y <= height - 2) {
        const std::uint32_t seen = packedPixel(at(y));
        const Replacement* wasReplaced = replacementAt(y);
        const std::uint32_t value = wasReplaced != nullptr ? wasReplaced->original : seen;
        const Replacement* belowReplaced = replacementAt(y + 1);
        const std::uint32_t below =
            belowReplaced != nullptr ? belowReplaced->original : packedPixel(at(y + 1));
        const bool replace = isolated(value, prev, below) != 0;
        const std::uint32_t result = replace ? packedPixel(at(y) - 3) : value;
        removed += static_cast<int>(replace) - static_cast<int>(wasReplaced != nullptr);
        if (result != seen) {
            storePacked(at(y), result);
            changed.push_back(y);
        }
        prev = result;
        while (nextLeft < leftChanged.size() && leftChanged[nextLeft] <= y) {
            ++nextLeft;
        }
        if (result != seen) {
            ++y;  // the next row compares with a colour the speculative pass did not carry
        } else if (nextLeft < leftChanged.size()) {
            y = leftChanged[nextLeft];
            prev = packedPixel(at(y - 1));
        } else {
            break;
        }
    }
    return changed;
}

// The strips: the sweep on several threads, fixed up in order.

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

// The strip's rows from the top, each once the strip to the left has done it.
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
int sweepStrips(const Sweep& sweep, std::vector<Strip>& strips) {
    forEachBand(static_cast<int>(strips.size()), [&](int k) {
        const auto at = static_cast<std::size_t>(k);
        sweepStrip(sweep, strips[at], k > 0 ? &strips[at - 1] : nullptr);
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
    return sweepStrips(sweep, strips);
}

}  // namespace kamiro::pipeline_detail

namespace kamiro {

using pipeline_detail::packedPixel;
using pipeline_detail::pixelAt;
using pipeline_detail::Strip;
using pipeline_detail::Sweep;

namespace {

// The bottom rows looked at to find the carried colours; more only when too few settle.
constexpr int kBandRows[] = {64, IsolatedRowStream::kMostBandRows};

// The colours carried into row 0 of each column, as Sweep::downCarry holds them, found from the
// last bandRows + 1 rows: a copy of them is swept with every column's carry unknown, and the
// bottom of each column but the last must come out settled. Nothing when one does not.
std::optional<std::vector<std::uint8_t>> settledTopCarry(Bitmap& bitmap, int width, int height,
                                                         int bandRows) {
    const int top = std::max(0, height - 1 - bandRows);
    const int rows = height - top;
    Bitmap band = Bitmap::unfilled(width, rows);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(band.row(y), bitmap.row(top + y), 3 * static_cast<std::size_t>(width));
    }
    Sweep sweep = pipeline_detail::startSweep(band, width, rows);
    if (top >= 1) {
        // The band's first row is done along here; the sweep does the rows below it.
        std::uint32_t carried = top == 1 ? 0 : packedPixel(pixelAt(bitmap.row(top - 1), width - 1));
        pipeline_detail::horizontalSpan(band.row(0), 1, width, width, carried);
        sweep.alongCarry[1] = packedPixel(pixelAt(band.row(0), width - 1));
    }
    Strip strip;
    strip.first = 1;
    strip.end = width;
    strip.unsettled.assign(static_cast<std::size_t>(width - 1), 1);
    strip.mayRedo.assign(static_cast<std::size_t>(width - 1), 0);
    for (int y = 0; y <= rows - 2; ++y) {
        pipeline_detail::sweepRow(sweep, strip, nullptr, y);
    }
    // Columns 1 .. width-2 carry into the column right of them.
    if (std::any_of(strip.unsettled.begin(), strip.unsettled.end() - 1,
                    [](std::uint8_t u) { return u != 0; })) {
        return std::nullopt;
    }
    // Column 1's carry, the last pixel of the picture, is where startSweep put it.
    pipeline_detail::carryBottoms(sweep, 2, width);
    return std::move(sweep.downCarry);
}

}  // namespace

// One strip over every column, with the carries known: nothing is unsettled, and nothing is
// noted for a fix-up.
struct IsolatedRowStream::Sweeping {
    Sweeping(Bitmap& bitmap, int width, int height, std::vector<std::uint8_t> topCarry)
        : sweep{bitmap, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(height)),
                std::move(topCarry)} {
        strip.first = 1;
        strip.end = width;
        strip.unsettled.assign(static_cast<std::size_t>(width - 1), 0);
        strip.mayRedo.assign(static_cast<std::size_t>(width - 1), 0);
    }

    Sweep sweep;
    Strip strip;
    int nextDown = 0;  // the next row the vertical step visits
};

std::unique_ptr<IsolatedRowStream> IsolatedRowStream::start(Bitmap& bitmap, int width, int height) {
    if (width < 2 || height < 2) {
        return nullptr;
    }
    pipeline_detail::requirePixelArea(bitmap, width, height);
    for (const int bandRows : kBandRows) {
        if (auto carry = settledTopCarry(bitmap, width, height, bandRows)) {
            return std::make_unique<IsolatedRowStream>(
                std::make_unique<Sweeping>(bitmap, width, height, std::move(*carry)));
        }
        if (bandRows >= height - 1) {
            break;
        }
    }
    return nullptr;
}

IsolatedRowStream::IsolatedRowStream(std::unique_ptr<Sweeping> sweeping)
    : sweeping_(std::move(sweeping)) {}

IsolatedRowStream::~IsolatedRowStream() = default;

int IsolatedRowStream::removed() const {
    return sweeping_->strip.removed;
}

void IsolatedRowStream::passThrough(int lastRow) {
    Sweep& sweep = sweeping_->sweep;
    Strip& strip = sweeping_->strip;
    int& nextDown = sweeping_->nextDown;
    // Row y is final once it has been visited down, the last row once the row above it has.
    const int through = std::min(lastRow, sweep.height - 2);
    if (nextDown > through) {
        return;
    }
    if (nextDown == 0 && through == sweep.height - 2) {
        // Wanted whole at once (a file written from the bottom up): swept on every core.
        strip.removed +=
            pipeline_detail::removeIsolatedPixelsByRows(sweep.bitmap, sweep.width, sweep.height);
        nextDown = through + 1;
        return;
    }
    for (; nextDown <= through; ++nextDown) {
        const int y = nextDown;
        if (y >= 1) {
            // Row y as made ready, before the sweep down changes its last pixel.
            sweep.alongCarry[static_cast<std::size_t>(y) + 1] =
                packedPixel(pixelAt(sweep.bitmap.row(y), sweep.width - 1));
        }
        pipeline_detail::sweepRow(sweep, strip, nullptr, y);
    }
}

// The bottom band the carried colours are found from, and the row above it, which carries into
// the band's first.
RowSpan IsolatedStage::prologue(int height) const {
    return {std::max(0, height - 2 - IsolatedRowStream::kMostBandRows), height};
}

void IsolatedStage::begin() {
    stream_ = IsolatedRowStream::start(bitmap_, bitmap_.width(), bitmap_.height());
}

// A row is final once the row below it has been swept along; without a stream, every row.
RowSpan IsolatedStage::rowsNeeded(int /*first*/, int end) const {
    return {0, stream_ ? std::min(end + 1, bitmap_.height()) : bitmap_.height()};
}

int IsolatedStage::makeRows(int /*first*/, int end) {
    if (stream_) {
        stream_->passThrough(end - 1);
        return end;
    }
    removed_ = removeIsolatedPixels(bitmap_, bitmap_.width(), bitmap_.height());
    return bitmap_.height();
}

}  // namespace kamiro
