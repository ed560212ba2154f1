/*
 * Gives areas of one colour that hold too few pixels the colour of a neighbouring area. The rows
 * are cut into runs, runs of equal colour that overlap from one row to the next are joined into
 * numbered areas, and a queue then merges the smallest area into its chosen neighbour until no
 * area that has a neighbour is too small. Merging changes only the bookkeeping; the pixels are
 * written once, at the end, from colours noted at the start. Cutting and painting run in bands of
 * rows, while joining and merging go in one fixed order, so the split into bands does not affect
 * the result.
 */
#include "smallest_area.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "pixel_area.h"
#include "platform/errors.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

using pipeline_detail::packedPixel;
using pipeline_detail::pixelAt;

// The poster as runs of one colour along its rows: a poster's rows hold far fewer runs than
// pixels, so the areas are found and merged run by run, and no number is kept for each pixel.
struct Runs {
    int width = 0;
    int height = 0;
    // With rows of 3 and 2 runs this holds 0, 3, 5: row y owns the runs from rowStart[y] up to,
    // not including, rowStart[y + 1].
    std::vector<std::int64_t> rowStart;  // the first run of each row, and the count at the end
    std::vector<std::int32_t> startX;    // where each run starts; it ends where the next starts

    std::int64_t count() const { return rowStart.back(); }
    // row must be the run's own row: the last run of a row has no successor there and ends at the
    // width, not at the start of the next row's first run.
    int endX(std::int64_t run, int row) const {
        return run + 1 < rowStart[static_cast<std::size_t>(row) + 1]
                   ? startX[static_cast<std::size_t>(run) + 1]
                   : width;
    }
    // Finds the first row that starts after the run and steps back one. With rowStart 0, 3, 5, run
    // 3 lands on the entry 5 at index 2, so it is in row 1.
    int rowOf(std::int64_t run) const {
        const auto after = std::upper_bound(rowStart.begin(), rowStart.end(), run);
        return static_cast<int>(after - rowStart.begin()) - 1;
    }
};

template <typename Visit>
void forEachRunStart(const std::uint8_t* row, int width, Visit visit) {
    std::uint32_t last = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t colour = packedPixel(pixelAt(row, x));
        // The test for x == 0 is needed because last begins at 0, which a first pixel may equal;
        // without it such a row would lack a run starting at 0, which forEachOverlap relies on.
        if (x == 0 || colour != last) {
            visit(x);
            last = colour;
        }
    }
}

// Rows are counted, then filled, each in bands on the cores.
Runs runsOf(const Bitmap& poster) {
    Runs runs;
    runs.width = poster.width();
    runs.height = poster.height();
    runs.rowStart.assign(static_cast<std::size_t>(runs.height) + 1, 0);
    forEachRowBand(runs.height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            std::int64_t n = 0;
            forEachRunStart(poster.row(y), runs.width, [&n](int) { ++n; });
            // The count goes one slot further on, so that the running sum below turns counts 0, 3,
            // 2 into starts 0, 3, 5. Each row writes its own slot, so the bands do not meet.
            runs.rowStart[static_cast<std::size_t>(y) + 1] = n;
        }
    });
    for (std::size_t y = 1; y < runs.rowStart.size(); ++y) {
        runs.rowStart[y] += runs.rowStart[y - 1];
    }
    // The full size is set before the second pass: the bands then write to separate stretches and
    // nothing is reallocated under them.
    runs.startX.resize(static_cast<std::size_t>(runs.count()));
    forEachRowBand(runs.height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            auto at = static_cast<std::size_t>(runs.rowStart[static_cast<std::size_t>(y)]);
            forEachRunStart(poster.row(y), runs.width,
                            [&](int x) { runs.startX[at++] = static_cast<std::int32_t>(x); });
        }
    });
    return runs;
}

// Union-find whose roots are always the smallest member, so that the roots and the numbers given
// to the areas follow the order of the runs.
std::int32_t rootOf(std::vector<std::int32_t>& parent, std::int32_t run) {
    while (parent[static_cast<std::size_t>(run)] != run) {
        // Each step points a run at its grandparent, which shortens the path for later searches
        // without changing any root.
        auto& up = parent[static_cast<std::size_t>(run)];
        up = parent[static_cast<std::size_t>(up)];
        run = up;
    }
    return run;
}

void join(std::vector<std::int32_t>& parent, std::int32_t a, std::int32_t b) {
    a = rootOf(parent, a);
    b = rootOf(parent, b);
    if (a != b) {
        // The larger root is hung under the smaller, so a parent's number is never above its
        // child's. The numbering pass in areasOf depends on this.
        parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }
}

// The runs overlapping [x0, x1) in row y: visit(run, overlap).
template <typename Visit>
void forEachOverlap(const Runs& runs, int y, int x0, int x1, Visit visit) {
    const auto first = runs.startX.begin() + runs.rowStart[static_cast<std::size_t>(y)];
    const auto last = runs.startX.begin() + runs.rowStart[static_cast<std::size_t>(y) + 1];
    // The last run starting at or before x0 is the one that covers x0; it exists because each
    // row's first run starts at 0. With starts 0, 4, 9 in a row 12 wide and the range [5, 10), the
    // visits begin at the run from 4 with overlap 4, then the run from 9 with overlap 1.
    auto at = std::upper_bound(first, last, x0) - 1;
    for (; at != last && *at < x1; ++at) {
        const auto run = static_cast<std::int64_t>(at - runs.startX.begin());
        const int end = runs.endX(run, y);
        visit(run, std::min(end, x1) - std::max(static_cast<int>(*at), x0));
    }
}

// The areas of one colour: each run's area, numbered in the order of their first runs.
std::vector<std::int32_t> areasOf(const Bitmap& poster, const Runs& runs, std::int32_t& count) {
    std::vector<std::int32_t> area(static_cast<std::size_t>(runs.count()));
    for (std::size_t r = 0; r < area.size(); ++r) {
        area[r] = static_cast<std::int32_t>(r);
    }
    for (int y = 1; y < runs.height; ++y) {
        const std::uint8_t* row = poster.row(y);
        const std::uint8_t* above = poster.row(y - 1);
        // Only the row above is searched, since neighbouring runs within a row differ in colour by
        // construction. Runs that meet only at a corner do not overlap and stay apart.
        for (auto r = runs.rowStart[static_cast<std::size_t>(y)];
             r < runs.rowStart[static_cast<std::size_t>(y) + 1]; ++r) {
            const int x0 = runs.startX[static_cast<std::size_t>(r)];
            const std::uint32_t colour = packedPixel(pixelAt(row, x0));
            forEachOverlap(runs, y - 1, x0, runs.endX(r, y), [&](std::int64_t up, int) {
                const int upX = runs.startX[static_cast<std::size_t>(up)];
                if (packedPixel(pixelAt(above, upX)) == colour) {
                    join(area, static_cast<std::int32_t>(r), static_cast<std::int32_t>(up));
                }
            });
        }
    }
    // Every parent comes before its run, so one pass in order replaces each by its area's
    // number.
    count = 0;
    for (std::size_t r = 0; r < area.size(); ++r) {
        const std::int32_t up = area[r];
        // Parents 0, 1, 0, 1, 4 become areas 0, 1, 0, 1, 2: a root takes the next number, and any
        // other run copies the entry of its parent, which already holds an area number.
        area[r] = up == static_cast<std::int32_t>(r) ? count++ : area[static_cast<std::size_t>(up)];
    }
    return area;
}

// Holds the areas and merges them as a second union-find over area numbers. The runs stay as first
// cut; a merged area is a list of its original parts. mergeAll has to come before paint, which
// only carries out what was decided there.
class AreaMerger {
  public:
    AreaMerger(Bitmap& poster, int minArea)
        : poster_(poster), minArea_(minArea), runs_(runsOf(poster)) {
        std::int32_t count = 0;
        runArea_ = areasOf(poster, runs_, count);
        const auto n = static_cast<std::size_t>(count);
        size_.assign(n, 0);
        colour_.resize(n);
        firstRunOf_.assign(n + 1, 0);
        for (int y = 0; y < runs_.height; ++y) {
            const std::uint8_t* row = poster.row(y);
            for (auto r = runs_.rowStart[static_cast<std::size_t>(y)];
                 r < runs_.rowStart[static_cast<std::size_t>(y) + 1]; ++r) {
                const auto a = static_cast<std::size_t>(runArea_[static_cast<std::size_t>(r)]);
                const int x0 = runs_.startX[static_cast<std::size_t>(r)];
                // A size of 0 marks an area not seen yet, as a run is at least one pixel long.
                if (size_[a] == 0) {
                    colour_[a] = packedPixel(pixelAt(row, x0));
                }
                size_[a] += runs_.endX(r, y) - x0;
                ++firstRunOf_[a + 1];
            }
        }
        for (std::size_t a = 1; a <= n; ++a) {
            firstRunOf_[a] += firstRunOf_[a - 1];
        }
        runsByArea_.resize(runArea_.size());
        // A counting sort of the runs by area, with filled as the next free place of each. For run
        // areas 0, 1, 0, firstRunOf_ is 0, 2, 3 and runsByArea_ becomes 0, 2, 1.
        std::vector<std::int32_t> filled(firstRunOf_.begin(), firstRunOf_.end() - 1);
        for (std::size_t r = 0; r < runArea_.size(); ++r) {
            runsByArea_[static_cast<std::size_t>(filled[static_cast<std::size_t>(runArea_[r])]++)] =
                static_cast<std::int32_t>(r);
        }
        parent_.resize(n);
        nextPart_.assign(n, -1);
        lastPart_.resize(n);
        for (std::size_t a = 0; a < n; ++a) {
            parent_[a] = static_cast<std::int32_t>(a);
            lastPart_[a] = static_cast<std::int32_t>(a);
        }
        border_.assign(n, 0);
    }

    // The queue holds each area's size above its number in one word: the smallest first, and of
    // equal sizes the first in order.
    static std::uint64_t queued(std::int32_t size, std::int32_t area) {
        // The size must be in the high word to be compared first: size 3 with area 8 comes before
        // size 4 with area 0.
        return (static_cast<std::uint64_t>(size) << 32) | static_cast<std::uint32_t>(area);
    }

    std::int64_t mergeAll() {
        std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> queue;
        for (std::size_t a = 0; a < size_.size(); ++a) {
            if (size_[a] < minArea_) {
                queue.push(queued(size_[a], static_cast<std::int32_t>(a)));
            }
        }
        std::int64_t merged = 0;
        while (!queue.empty()) {
            const std::uint64_t top = queue.top();
            queue.pop();
            const auto size = static_cast<std::int32_t>(top >> 32);
            const auto area = static_cast<std::int32_t>(top & 0xFFFFFFFFu);
            const auto at = static_cast<std::size_t>(area);
            // Entries are not removed from the queue when an area changes, so outdated ones are
            // dropped here. An area queued at 3 pixels that has grown to 5 no longer matches its
            // old entry; if 5 is still too small, the merge queued it anew.
            if (parent_[at] != area || size_[at] != size) {
                continue;  // merged already, or grown since it was queued
            }
            const std::int32_t into = chosenNeighbour(area);
            if (into < 0) {
                continue;  // the whole picture
            }
            const auto to = static_cast<std::size_t>(into);
            // The receiving area keeps its own colour and number even if it is the smaller number
            // of the two, so here, unlike in join, a parent may come after its child.
            parent_[at] = into;
            size_[to] += size_[at];
            // The whole part list of the merged area is hung on the end of the other's, so its
            // earlier parts come along without being walked.
            nextPart_[static_cast<std::size_t>(lastPart_[to])] = area;
            lastPart_[to] = lastPart_[at];
            ++merged;
            if (size_[to] < minArea_) {
                queue.push(queued(size_[to], into));
            }
        }
        return merged;
    }

    void paint() {
        // All areas are pointed straight at their roots before the bands start. rootOf writes to
        // parent_ as it searches, so calling it from several bands would make them write to shared
        // entries; paintRun then only reads.
        for (std::size_t a = 0; a < parent_.size(); ++a) {
            parent_[a] =
                parent_[static_cast<std::size_t>(rootOf(parent_, static_cast<std::int32_t>(a)))];
        }
        forEachRowBand(runs_.height, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                std::uint8_t* row = poster_.row(y);
                for (auto r = runs_.rowStart[static_cast<std::size_t>(y)];
                     r < runs_.rowStart[static_cast<std::size_t>(y) + 1]; ++r) {
                    paintRun(row, r, y);
                }
            }
        });
    }

  private:
    void paintRun(std::uint8_t* row, std::int64_t run, int y) const {
        const auto own = static_cast<std::size_t>(runArea_[static_cast<std::size_t>(run)]);
        const std::uint32_t colour = colour_[static_cast<std::size_t>(parent_[own])];
        // Covers areas that were never merged, and merged ones whose final colour equals their
        // own.
        if (colour == colour_[own]) {
            return;
        }
        for (int x = runs_.startX[static_cast<std::size_t>(run)]; x < runs_.endX(run, y); ++x) {
            std::uint8_t* pixel = pixelAt(row, x);
            // The low byte goes to the first channel, so 0x030201 is written as 1, 2, 3.
            // packedPixel must use the same order, or repainted areas would have their channels
            // swapped.
            pixel[0] = static_cast<std::uint8_t>(colour);
            pixel[1] = static_cast<std::uint8_t>(colour >> 8);
            pixel[2] = static_cast<std::uint8_t>(colour >> 16);
        }
    }

    // self must be a root, as mergeAll ensures, or runs already merged into the area would count
    // as its neighbours.
    void touch(std::int64_t run, std::int32_t length, std::int32_t self) {
        const std::int32_t other = rootOf(parent_, runArea_[static_cast<std::size_t>(run)]);
        if (other == self) {
            return;
        }
        auto& border = border_[static_cast<std::size_t>(other)];
        // A border of 0 means not yet listed. This holds because lengths are positive and
        // chosenNeighbour sets the entries back to 0; otherwise a neighbour would be listed twice
        // or missed.
        if (border == 0) {
            touched_.push_back(other);
        }
        border += length;
    }

    // The borders the area shares with each neighbour, summed over all its parts' runs.
    void collectBorders(std::int32_t area) {
        for (std::int32_t part = area; part >= 0;
             part = nextPart_[static_cast<std::size_t>(part)]) {
            const auto p = static_cast<std::size_t>(part);
            for (auto i = firstRunOf_[p]; i < firstRunOf_[p + 1]; ++i) {
                const std::int64_t run = runsByArea_[static_cast<std::size_t>(i)];
                const int y = runs_.rowOf(run);
                const int x0 = runs_.startX[static_cast<std::size_t>(run)];
                const int x1 = runs_.endX(run, y);
                // Runs of a row are numbered from left to right, so the neighbours at the sides
                // are run - 1 and run + 1, each sharing one pixel edge. The tests at the picture's
                // edges keep these from reaching into another row.
                if (x0 > 0) {
                    touch(run - 1, 1, area);
                }
                if (x1 < runs_.width) {
                    touch(run + 1, 1, area);
                }
                const auto side = [&](std::int64_t other, int overlap) {
                    touch(other, overlap, area);
                };
                if (y > 0) {
                    forEachOverlap(runs_, y - 1, x0, x1, side);
                }
                if (y + 1 < runs_.height) {
                    forEachOverlap(runs_, y + 1, x0, x1, side);
                }
            }
        }
    }

    // The sum of the squared channel differences: 10, 20, 30 against 13, 16, 30 gives 9 + 16 + 0 =
    // 25. The signed 64-bit type lets a difference go below zero before it is squared.
    static std::int64_t colourDistance(std::uint32_t a, std::uint32_t b) {
        std::int64_t sum = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::int64_t d =
                static_cast<std::int64_t>((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
            sum += d * d;
        }
        return sum;
    }

    // The neighbour nearest in colour, then sharing the longest border, then first in order;
    // -1 for an area with no neighbour.
    std::int32_t chosenNeighbour(std::int32_t area) {
        collectBorders(area);
        const std::uint32_t own = colour_[static_cast<std::size_t>(area)];
        std::int32_t best = -1;
        std::int64_t bestDistance = 0;
        std::int32_t bestBorder = 0;
        for (const std::int32_t other : touched_) {
            const auto o = static_cast<std::size_t>(other);
            const std::int64_t distance = colourDistance(own, colour_[o]);
            const std::int32_t border = border_[o];
            border_[o] = 0;
            // touched_ is in the order the borders were met, so ties are settled fully here, down
            // to the lower area number. Areas of one colour that come to touch through a merge
            // stay separate but have distance 0, so they are preferred.
            const bool better = best < 0 || distance < bestDistance ||
                                (distance == bestDistance &&
                                 (border > bestBorder || (border == bestBorder && other < best)));
            if (better) {
                best = other;
                bestDistance = distance;
                bestBorder = border;
            }
        }
        touched_.clear();
        return best;
    }

    Bitmap& poster_;
    std::int32_t minArea_;
    Runs runs_;
    std::vector<std::int32_t> runArea_;     // the area each run first belonged to
    std::vector<std::int32_t> size_;        // the pixels of each area, merged parts included
    std::vector<std::uint32_t> colour_;     // each area's own colour
    std::vector<std::int32_t> firstRunOf_;  // each area's runs in runsByArea_
    std::vector<std::int32_t> runsByArea_;
    std::vector<std::int32_t> parent_;    // the area an area was merged into
    // The list starts at the root and ends at -1.
    std::vector<std::int32_t> nextPart_;  // the areas merged into one, as a list
    // Kept up to date for roots only, which are the only areas it is read for.
    std::vector<std::int32_t> lastPart_;
    // All zero between two calls of chosenNeighbour.
    std::vector<std::int32_t> border_;  // shared border with the area being merged
    // The areas with an entry in border_, so that only these need to be looked at and reset, not
    // all areas.
    std::vector<std::int32_t> touched_;
};

}  // namespace

std::int64_t mergeSmallAreas(Bitmap& poster, int minArea) {
    if (minArea < kMinAreaMin || minArea > kMinAreaMax) {
        throw Error("The smallest area must be 2 to 100000 pixels");
    }
    pipeline_detail::requirePixelArea(poster, poster.width(), poster.height());
    // An empty picture has to leave here, as the search for overlaps expects at least one run in
    // each row.
    if (poster.width() <= 0 || poster.height() <= 0) {
        return 0;
    }
    AreaMerger merger(poster, minArea);
    const std::int64_t merged = merger.mergeAll();
    merger.paint();
    return merged;
}

}  // namespace kamiro
