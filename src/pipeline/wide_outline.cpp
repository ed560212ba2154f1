#include "wide_outline.h"

#include <algorithm>

#include "outline.h"
#include "pixel_area.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

// A mark at column x covers [x - left, x + right]; one at row y covers [y - up, y + down]. The
// one-pixel mark sits right of a change along the row and above one down the column, so the odd
// pixel of an even width goes to the left and to the bottom: the outline stays centred on the
// change.
struct Reach {
    int left;
    int right;
    int up;
    int down;
};

Reach reachOf(int width) {
    return {width / 2, width - 1 - width / 2, (width - 1) / 2, width / 2};
}

}  // namespace

WideDrawStage::WideDrawStage(Bitmap& view, const DrawSteps& steps)
    : view_(view), steps_(steps), width_(view.width()), height_(view.height()) {
    if (steps_.outlineWidth < 2 || steps_.outlineWidth > kOutlineWidthMax) {
        throw Error("The outline width must be 1 to 50 pixels");
    }
    DrawStage checks(view, steps);  // refuses what the one-pixel drawing refuses
    steps_.tileSize = std::max(steps_.tileSize, 1);
}

void WideDrawStage::begin() {
    if (steps_.outlineSource == nullptr) {
        return;
    }
    marks_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    markEdges();
    widenAlongRows();
    widenDownColumns();
}

// The one-pixel outline's marks, as outlineRow makes them, as ones in a row of bytes.
void WideDrawStage::markEdges() {
    const Bitmap& source = *steps_.outlineSource;
    static constexpr std::uint8_t kOne[3] = {1, 1, 1};
    forEachRowBand(height_, [&](int first, int end) {
        std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width_));
        for (int y = first; y < end; ++y) {
            std::fill(row.begin(), row.end(), 0);
            const std::uint8_t* below = y + 1 < height_ ? source.row(y + 1) : nullptr;
            pipeline_detail::outlineRow(row.data(), source.row(y), below, width_, kOne);
            std::uint8_t* marks = marks_.data() + static_cast<std::size_t>(y) * width_;
            for (int x = 0; x < width_; ++x) {
                marks[x] = row[3 * static_cast<std::size_t>(x)];
            }
        }
    });
}

// In place: a pixel is set when a mark within its reach is; the marks ahead are read before
// their place is written.
void WideDrawStage::widenAlongRows() {
    const Reach reach = reachOf(steps_.outlineWidth);
    forEachRowBand(height_, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            std::uint8_t* marks = marks_.data() + static_cast<std::size_t>(y) * width_;
            // The marks left of reach.left are ahead of no pixel: they are taken in first.
            int last = -1 - reach.right - 1;
            for (int x = 0; x < std::min(reach.left, width_); ++x) {
                last = marks[x] != 0 ? x : last;
            }
            for (int x = 0; x < width_; ++x) {
                const int ahead = x + reach.left;
                if (ahead < width_ && marks[ahead] != 0) {
                    last = ahead;
                }
                marks[x] = last >= x - reach.right ? 1 : 0;
            }
        }
    });
}

// The same down the columns, in bands of columns, each column remembering its last mark.
void WideDrawStage::widenDownColumns() {
    const Reach reach = reachOf(steps_.outlineWidth);
    const int bands = rowBandCount(width_, 256);
    forEachBand(bands, [&](int k) {
        int x0 = 0;
        int x1 = 0;
        rowBand(width_, bands, k, x0, x1);
        std::vector<int> last(static_cast<std::size_t>(x1 - x0), -1 - reach.down - 1);
        for (int y = 0; y < std::min(reach.up, height_); ++y) {
            const std::uint8_t* marks = marks_.data() + static_cast<std::size_t>(y) * width_;
            for (int x = x0; x < x1; ++x) {
                if (marks[x] != 0) {
                    last[static_cast<std::size_t>(x - x0)] = y;
                }
            }
        }
        for (int y = 0; y < height_; ++y) {
            const int ahead = y + reach.up;
            if (ahead < height_) {
                const std::uint8_t* marks =
                    marks_.data() + static_cast<std::size_t>(ahead) * width_ + x0;
                for (int i = 0; i < x1 - x0; ++i) {
                    last[static_cast<std::size_t>(i)] =
                        marks[i] != 0 ? ahead : last[static_cast<std::size_t>(i)];
                }
            }
            std::uint8_t* marks = marks_.data() + static_cast<std::size_t>(y) * width_ + x0;
            const int reached = y - reach.down;
            for (int i = 0; i < x1 - x0; ++i) {
                marks[i] = last[static_cast<std::size_t>(i)] >= reached ? 1 : 0;
            }
        }
    });
}

int WideDrawStage::makeRows(int first, int end) {
    std::uint8_t outline[3];
    storePixel(outline, steps_.outlineColor);
    forEachRowBand(
        end - first,
        [&](int bandFirst, int bandEnd) {
            for (int y = first + bandFirst; y < first + bandEnd; ++y) {
                if (steps_.background) {
                    fillBackgroundRow(view_, y, *steps_.background, steps_.tileSize);
                }
                if (marks_.empty()) {
                    continue;
                }
                std::uint8_t* row = view_.row(y);
                const std::uint8_t* marks = marks_.data() + static_cast<std::size_t>(y) * width_;
                for (int x = 0; x < width_; ++x) {
                    if (marks[x] != 0) {
                        pipeline_detail::copyPixel(pipeline_detail::pixelAt(row, x), outline);
                    }
                }
            }
        },
        128);
    return end;
}

}  // namespace kamiro
