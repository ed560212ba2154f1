#include "best_palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cielab.h"
#include "colour_histogram.h"
#include "platform/row_bands.h"

namespace kamiro {

namespace {

// The histogram's cells of five bits a channel stand for their pixels' mean closely enough for
// the palette to settle (the fine rounds below see the colours themselves), and a sample of two
// million pixels holds every colour that matters.
constexpr int kHistogramBits = 5;
constexpr std::int64_t kSamplePixels = 2'000'000;
constexpr int kMaxRounds = 40;
// The mean difference between poster and picture is what the eye sees: after the means settle,
// the centres go on as medians for this many rounds, which lowers it further.
constexpr int kMedianRounds = 20;
// A point this near its centre pulls no harder than at this distance.
constexpr double kNearDistance = 0.5;
// Last, the centres settle on a sample of the picture's own colours, finer than the cells, which
// matters most for pictures of a narrow range of colours (a meadow of greens): a few rounds there.
constexpr std::int64_t kFineSamplePixels = 250'000;
constexpr int kFineRounds = 8;

struct Nearest {
    int index = 0;
    double distance = 0;
};

Nearest nearestCentre(const Lab& lab, const std::vector<Lab>& centres) {
    Nearest best{0, std::numeric_limits<double>::infinity()};
    for (std::size_t k = 0; k < centres.size(); ++k) {
        const double d = labDistanceSquared(lab, centres[k]);
        if (d < best.distance) {
            best = {static_cast<int>(k), d};
        }
    }
    return best;
}

// Every point to its nearest centre, in bands of points when there is enough work for them
// (starting threads costs more than a small round): each answer is the point's own, so the bands
// change nothing but the time.
void assign(const std::vector<WeightedColour>& points, const std::vector<Lab>& centres,
            std::vector<Nearest>& nearest) {
    constexpr std::size_t kBandWork = std::size_t{1} << 22;  // differences a band takes on
    forEachRowBand(
        static_cast<int>(points.size()),
        [&](int first, int end) {
            for (auto i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(end); ++i) {
                nearest[i] = nearestCentre(points[i].lab, centres);
            }
        },
        static_cast<int>(
            std::max<std::size_t>(kBandWork / std::max<std::size_t>(centres.size(), 1), 1)));
}

// The centres as the weighted means of their points, in the points' order. A centre left without
// points moves to the point that is worst served, which then is its own. Returns whether any
// centre moved.
bool moveCentres(const std::vector<WeightedColour>& points, std::vector<Nearest>& nearest,
                 std::vector<Lab>& centres, int fixedCount, bool medians) {
    struct Sum {
        double l = 0, a = 0, b = 0, weight = 0;
    };
    std::vector<Sum> sums(centres.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        Sum& s = sums[static_cast<std::size_t>(nearest[i].index)];
        const WeightedColour& p = points[i];
        // For medians, each point pulls by its weight over its distance (Weiszfeld's step), so
        // that the centres come to minimise the sum of distances rather than of their squares.
        const double w =
            medians ? p.weight / std::max(std::sqrt(nearest[i].distance), kNearDistance) : p.weight;
        s.l += p.lab.l * w;
        s.a += p.lab.a * w;
        s.b += p.lab.b * w;
        s.weight += w;
    }
    bool moved = false;
    for (std::size_t k = static_cast<std::size_t>(fixedCount); k < centres.size(); ++k) {
        const Sum& s = sums[k];
        Lab next = centres[k];
        if (s.weight > 0) {
            next = {s.l / s.weight, s.a / s.weight, s.b / s.weight};
        } else {
            std::size_t worst = 0;
            double worstError = -1;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const double error = nearest[i].distance * points[i].weight;
                if (error > worstError) {
                    worst = i;
                    worstError = error;
                }
            }
            if (worstError > 0) {
                next = points[worst].lab;
                nearest[worst] = {static_cast<int>(k), 0};
            }
        }
        moved = moved || next.l != centres[k].l || next.a != centres[k].a || next.b != centres[k].b;
        centres[k] = next;
    }
    return moved;
}

// The colours with their CIELAB turned into DIN99, where the means are taken.
std::vector<WeightedColour> inDin99(std::vector<WeightedColour> colours) {
    for (WeightedColour& c : colours) {
        c.lab = din99Of(c.lab);
    }
    return colours;
}

// The means, then the medians, from centres; returns the sum of the points' distances to their
// centres, which is what the palette is to make small.
double refine(const std::vector<WeightedColour>& points, std::vector<Lab>& centres, int fixedCount,
              int meanRounds = kMaxRounds, int medianRounds = kMedianRounds) {
    std::vector<Nearest> nearest(points.size());
    for (int round = 0; round < meanRounds; ++round) {
        assign(points, centres, nearest);
        if (!moveCentres(points, nearest, centres, fixedCount, false)) {
            break;
        }
    }
    for (int round = 0; round < medianRounds; ++round) {
        assign(points, centres, nearest);
        if (!moveCentres(points, nearest, centres, fixedCount, true)) {
            break;
        }
    }
    assign(points, centres, nearest);
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        total += points[i].weight * std::sqrt(nearest[i].distance);
    }
    return total;
}

// As many centres as given, the fixed ones first: each further one the point that the centres so
// far serve worst (its weight times its squared distance), starting from the heaviest point.
std::vector<Lab> spreadCentres(const std::vector<WeightedColour>& points,
                               const std::vector<Lab>& given, int fixedCount) {
    std::vector<Lab> centres;
    std::vector<double> distance(points.size(), std::numeric_limits<double>::infinity());
    const auto take = [&](const Lab& lab) {
        centres.push_back(lab);
        for (std::size_t i = 0; i < points.size(); ++i) {
            distance[i] = std::min(distance[i], labDistanceSquared(points[i].lab, lab));
        }
    };
    for (int k = 0; k < fixedCount; ++k) {
        take(given[static_cast<std::size_t>(k)]);
    }
    while (centres.size() < given.size()) {
        std::size_t next = 0;
        double worst = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double error = points[i].weight * (std::isinf(distance[i]) ? 1.0 : distance[i]);
            if (error > worst) {
                worst = error;
                next = i;
            }
        }
        take(points[next].lab);
    }
    return centres;
}

}  // namespace

std::vector<RgbValue> withKeptColours(const LogicalPalette& octree,
                                      const std::vector<RgbValue>& kept, int size) {
    std::vector<RgbValue> seeds;
    for (const RgbValue c : kept) {
        if (static_cast<int>(seeds.size()) < size &&
            std::find(seeds.begin(), seeds.end(), c) == seeds.end()) {
            seeds.push_back(c);
        }
    }
    const std::size_t keptCount = seeds.size();
    std::vector<RgbValue> rest;
    for (const PaletteEntry& e : octree.entries()) {
        rest.push_back(rgb(e.red, e.green, e.blue));
    }
    for (std::size_t k = 0; k < keptCount && !rest.empty(); ++k) {
        const Lab lab = labOf(seeds[k]);
        const auto nearest =
            std::min_element(rest.begin(), rest.end(), [&](RgbValue x, RgbValue y) {
                return labDistanceSquared(labOf(x), lab) < labDistanceSquared(labOf(y), lab);
            });
        rest.erase(nearest);
    }
    for (const RgbValue c : rest) {
        // The octree's table is filled up with black when the picture has fewer colours.
        if (static_cast<int>(seeds.size()) < size &&
            std::find(seeds.begin(), seeds.end(), c) == seeds.end()) {
            seeds.push_back(c);
        }
    }
    return seeds;
}

std::vector<RgbValue> bestPalette(const Bitmap& picture, const std::vector<RgbValue>& seeds,
                                  int fixedCount) {
    const std::vector<WeightedColour> points =
        inDin99(colourHistogram(picture, kHistogramBits, kSamplePixels));
    std::vector<Lab> centres;
    for (const RgbValue c : seeds) {
        centres.push_back(din99Of(labOf(c)));
    }
    if (centres.empty() || points.empty()) {
        return seeds;
    }
    // The octree's colours are one start; colours spread over the picture's own are another,
    // and the means can settle differently from each. The better end is kept.
    std::vector<Lab> spread = spreadCentres(points, centres, fixedCount);
    const double fromOctree = refine(points, centres, fixedCount);
    if (refine(points, spread, fixedCount) < fromOctree) {
        centres = std::move(spread);
    }
    refine(inDin99(colourSample(picture, kFineSamplePixels)), centres, fixedCount, 0, kFineRounds);
    std::vector<RgbValue> palette(seeds.begin(), seeds.begin() + fixedCount);
    for (std::size_t k = static_cast<std::size_t>(fixedCount); k < centres.size(); ++k) {
        palette.push_back(rgbOfLab(labOfDin99(centres[k])));
    }
    return palette;
}

}  // namespace kamiro
