#include "vertical_isolated.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

#include "isolated_fixup.h"
#include "pixel_area.h"
#include "platform/row_bands.h"

namespace kamiro::pipeline_detail {

namespace {

// Segments narrower than this are not worth a thread.
constexpr int kMinSegmentColumns = 16;

// One column, rows 0 .. height-2 (the last row is only looked at). A pixel that differs from the
// previous colour while the pixel below it has that colour takes its left neighbour's colour,
// leftOf(pixel, y). Each replaced pixel is noted with its colour before, when asked.
template <class LeftOf>
int columnPass(std::uint8_t* pixel, std::ptrdiff_t stride, int height, std::uint32_t& previous,
               LeftOf leftOf, std::vector<Replacement>* replaced) {
    int removed = 0;
    std::uint32_t prev = previous;
    for (int y = 0; y <= height - 2; ++y, pixel += stride) {
        const std::uint32_t value = packedPixel(pixel);
        if (value != prev && packedPixel(pixel + stride) == prev) {
            if (replaced != nullptr) {
                replaced->push_back({y, value});
            }
            prev = leftOf(pixel, y);
            storePacked(pixel, prev);
            ++removed;
        } else {
            prev = value;
        }
    }
    previous = prev;
    return removed;
}

int columnInOrder(Bitmap& bitmap, int x, int height, std::uint32_t& previous) {
    return columnPass(pixelAt(bitmap.row(0), x), static_cast<std::ptrdiff_t>(bitmap.stride()),
                      height, previous,
                      [](const std::uint8_t* pixel, int) { return packedPixel(pixel - 3); },
                      nullptr);
}

// Columns [first, end) worked by a helper before the column to their left is final.
struct Segment {
    int first = 0;
    int end = 0;
    std::vector<std::uint32_t> leftSeen;  // column first-1 as it was before the pass
    std::uint32_t carrySeen = 0;          // its colour in row height-2, taken as carried in
    std::vector<std::vector<Replacement>> replaced;  // per column, in row order
    int removed = 0;
    std::atomic<int> columnsDone{0};  // INT_MAX once the helper has stopped, also by failure
};

void speculate(Bitmap& bitmap, int height, Segment& segment) {
    try {
        const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(bitmap.stride());
        std::uint32_t carried = segment.carrySeen;
        for (int x = segment.first; x < segment.end; ++x) {
            auto& replaced = segment.replaced[static_cast<std::size_t>(x - segment.first)];
            std::uint8_t* top = pixelAt(bitmap.row(0), x);
            if (x == segment.first) {
                segment.removed += columnPass(
                    top, stride, height, carried,
                    [&segment](const std::uint8_t*, int y) {
                        return segment.leftSeen[static_cast<std::size_t>(y)];
                    },
                    &replaced);
            } else {
                segment.removed += columnPass(
                    top, stride, height, carried,
                    [](const std::uint8_t* pixel, int) { return packedPixel(pixel - 3); },
                    &replaced);
            }
            segment.columnsDone.fetch_add(1, std::memory_order_release);
            segment.columnsDone.notify_all();
        }
    } catch (...) {
        segment.columnsDone.store(INT_MAX, std::memory_order_release);
        segment.columnsDone.notify_all();
        throw;
    }
}

// Makes a helper's segment what the columns in order give, starting from the true carried colour.
// Returns the colour carried out of its last column.
std::uint32_t fixSegment(Bitmap& bitmap, int height, Segment& segment, std::uint32_t carried) {
    std::vector<int> leftChanged;
    for (int y = 0; y <= height - 2; ++y) {
        if (packedPixel(pixelAt(bitmap.row(y), segment.first - 1)) !=
            segment.leftSeen[static_cast<std::size_t>(y)]) {
            leftChanged.push_back(y);
        }
    }
    std::uint32_t carrySeen = segment.carrySeen;
    for (int x = segment.first; x < segment.end; ++x) {
        if (leftChanged.empty() && carried == carrySeen) {
            break;  // from here on the helper worked from the true colours
        }
        std::uint8_t* bottom = pixelAt(bitmap.row(height - 2), x);
        const std::uint32_t bottomSeen = packedPixel(bottom);
        leftChanged = fixColumn(bitmap, x, height, carried, carrySeen, leftChanged,
                                segment.replaced[static_cast<std::size_t>(x - segment.first)],
                                segment.removed);
        carrySeen = bottomSeen;
        carried = packedPixel(bottom);
    }
    return packedPixel(pixelAt(bitmap.row(height - 2), segment.end - 1));
}

}  // namespace

int verticalPassInOrder(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                        const std::function<void()>& afterColumn) {
    int removed = 0;
    for (int x = 1; x < width; ++x) {
        if (height >= 2) {
            // Checked for every column: the callback of the column before may have let other
            // work run.
            requirePixelArea(bitmap, width, height);
            removed += columnInOrder(bitmap, x, height, previous);
        }
        if (afterColumn) {
            afterColumn();
        }
    }
    return removed;
}

int verticalPassParallel(Bitmap& bitmap, int width, int height, std::uint32_t& previous,
                         const std::function<void()>& afterColumn) {
    const int columns = width - 1;
    const int count = height < 2 ? 1
                                 : std::clamp(rowBandWorkers(), 1,
                                              std::max(1, columns / kMinSegmentColumns));
    if (count < 2) {
        return verticalPassInOrder(bitmap, width, height, previous, afterColumn);
    }
    requirePixelArea(bitmap, width, height);
    std::vector<Segment> segments(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        Segment& s = segments[static_cast<std::size_t>(k)];
        rowBand(columns, count, k, s.first, s.end);
        ++s.first;
        ++s.end;
        if (k > 0) {
            s.leftSeen.resize(static_cast<std::size_t>(height));
            for (int y = 0; y < height; ++y) {
                s.leftSeen[static_cast<std::size_t>(y)] =
                    packedPixel(pixelAt(bitmap.row(y), s.first - 1));
            }
            s.carrySeen = s.leftSeen[static_cast<std::size_t>(height - 2)];
            s.replaced.resize(static_cast<std::size_t>(s.end - s.first));
        }
    }
    int removed = 0;
    forEachBand(count, [&](int k) {
        if (k > 0) {
            speculate(bitmap, height, segments[static_cast<std::size_t>(k)]);
            return;
        }
        const Segment& own = segments.front();
        for (int x = own.first; x < own.end; ++x) {
            requirePixelArea(bitmap, width, height);
            removed += columnInOrder(bitmap, x, height, previous);
            if (afterColumn) {
                afterColumn();
            }
        }
        // The helpers' columns get their callbacks as they finish, so the window goes on
        // answering while they work.
        for (std::size_t h = 1; afterColumn && h < segments.size(); ++h) {
            Segment& helper = segments[h];
            for (int done = 0; done < helper.end - helper.first; ++done) {
                int finished = helper.columnsDone.load(std::memory_order_acquire);
                while (finished <= done) {
                    helper.columnsDone.wait(finished);
                    finished = helper.columnsDone.load(std::memory_order_acquire);
                }
                requirePixelArea(bitmap, width, height);
                afterColumn();
            }
        }
    });
    for (std::size_t k = 1; k < segments.size(); ++k) {
        previous = fixSegment(bitmap, height, segments[k], previous);
        removed += segments[k].removed;
    }
    return removed;
}

}  // namespace kamiro::pipeline_detail
