#include "isolated_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "horizontal_isolated.h"
#include "isolated_by_rows.h"
#include "pipeline/pixel_area.h"

namespace kamiro {

namespace {

using pipeline_detail::packedPixel;
using pipeline_detail::pixelAt;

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
    pipeline_detail::Sweep sweep = pipeline_detail::startSweep(band, width, rows);
    if (top >= 1) {
        // The band's first row is done along here; the sweep does the rows below it.
        std::uint32_t carried = top == 1 ? 0 : packedPixel(pixelAt(bitmap.row(top - 1), width - 1));
        pipeline_detail::horizontalSpan(band.row(0), 1, width, width, carried);
        sweep.alongCarry[1] = packedPixel(pixelAt(band.row(0), width - 1));
    }
    pipeline_detail::Strip strip;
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

std::unique_ptr<IsolatedRowStream> IsolatedRowStream::start(Bitmap& bitmap, int width, int height) {
    if (width < 2 || height < 2) {
        return nullptr;
    }
    pipeline_detail::requirePixelArea(bitmap, width, height);
    for (const int bandRows : kBandRows) {
        if (auto carry = settledTopCarry(bitmap, width, height, bandRows)) {
            return std::make_unique<IsolatedRowStream>(bitmap, width, height, std::move(*carry));
        }
        if (bandRows >= height - 1) {
            break;
        }
    }
    return nullptr;
}

IsolatedRowStream::IsolatedRowStream(Bitmap& bitmap, int width, int height,
                                     std::vector<std::uint8_t> topCarry)
    : sweep_{bitmap, width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(height)),
             std::move(topCarry)} {
    strip_.first = 1;
    strip_.end = width;
    // Known carries: nothing is unsettled, and nothing is noted for a fix-up.
    strip_.unsettled.assign(static_cast<std::size_t>(width - 1), 0);
    strip_.mayRedo.assign(static_cast<std::size_t>(width - 1), 0);
}

void IsolatedRowStream::passThrough(int lastRow) {
    // Row y is final once it has been visited down, the last row once the row above it has.
    const int through = std::min(lastRow, sweep_.height - 2);
    if (nextDown_ > through) {
        return;
    }
    if (nextDown_ == 0 && through == sweep_.height - 2) {
        // Wanted whole at once (a file written from the bottom up): swept on every core.
        strip_.removed +=
            pipeline_detail::removeIsolatedPixelsByRows(sweep_.bitmap, sweep_.width, sweep_.height);
        nextDown_ = through + 1;
        return;
    }
    for (; nextDown_ <= through; ++nextDown_) {
        const int y = nextDown_;
        if (y >= 1) {
            // Row y as made ready, before the sweep down changes its last pixel.
            sweep_.alongCarry[static_cast<std::size_t>(y) + 1] =
                packedPixel(pixelAt(sweep_.bitmap.row(y), sweep_.width - 1));
        }
        pipeline_detail::sweepRow(sweep_, strip_, nullptr, y);
    }
}

}  // namespace kamiro
