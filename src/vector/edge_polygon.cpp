#include "vector/edge_polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kamiro::vector {

namespace {

// A side passes at most this many candidate vertices, which bounds the search on long even slopes.
constexpr std::size_t kMaxReach = 32;

// The cone works in eighths of a pixel (a quarter of the half pixels the path is laid out in).
constexpr int kFine = 4;
// How far past a pixel centre a side may pass, in eighths of a pixel: a side may leave a pixel
// the colour across it only where the pixel lies that close to the side.
constexpr int kSlack = 1;
// Pixels this close to a side's start (in eighths, squared) stay strictly on their side: small
// shapes are kept whole.
constexpr std::int64_t kNearSquared = 12 * 12;

struct Vec {
    std::int64_t x;
    std::int64_t y;
};

std::int64_t cross(const Vec& a, const Vec& b) {
    return a.x * b.y - a.y * b.x;
}

std::int64_t dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y;
}

// The open cone of directions a side from one vertex may take, at most a half-plane wide, cut
// down by each pixel centre the side must keep on its side.
class Cone {
  public:
    // Keeps the directions d with w strictly on their right (cross(d, w) > 0); false when none
    // is left.
    bool keepRightOf(const Vec& w) {
        if (!bounded_) {
            lo_ = {-w.x, -w.y};
            hi_ = w;
            bounded_ = true;
            return true;
        }
        const std::int64_t sLo = cross(lo_, w);
        const std::int64_t sHi = cross(hi_, w);
        if (sLo == 0) {
            return dot(lo_, w) < 0;
        }
        if (sHi == 0) {
            return dot(hi_, w) > 0;
        }
        if (sLo > 0 && sHi > 0) {
            return true;
        }
        if (sLo < 0 && sHi < 0) {
            return false;
        }
        if (sLo > 0) {
            hi_ = w;
        } else {
            lo_ = {-w.x, -w.y};
        }
        return true;
    }
    bool contains(const Vec& d) const {
        return !bounded_ || (cross(lo_, d) > 0 && cross(d, hi_) > 0);
    }

  private:
    bool bounded_ = false;
    Vec lo_{};
    Vec hi_{};
};

// The centres of the pixels on the right and the left of one crack, in half pixels, and the
// direction from the left one to the right one.
struct Crack {
    Point right;
    Point left;
    Point across;
};

// A point a side may start or end at. Cracks [0, before) lie behind it, [after, …) ahead.
struct Candidate {
    Point at;
    std::uint32_t before;
    std::uint32_t after;
    bool forced;  // a side may end here but not pass
    bool corner;  // a turn of the pixel boundary itself: a last resort
    std::int32_t sides;
    double penalty;  // worked out only where two chains tie, or when the candidate is reached
    bool penaltyKnown;
    std::int32_t from;
};

// Running sums over the cracks' middles (relative to the first), for the squared distances of a
// stretch of them from a line in constant time.
struct Sums {
    double x = 0;
    double y = 0;
    double xx = 0;
    double yy = 0;
    double xy = 0;
};

struct Path {
    std::vector<Crack> cracks;
    std::vector<Sums> sums;  // sums[k]: over cracks [0, k)
    std::vector<Candidate> candidates;

    void clear() {
        cracks.clear();
        candidates.clear();
        sums.clear();
    }
    void summarise() {
        sums.resize(cracks.size() + 1);
        sums[0] = {};
        const Point o = cracks.empty() ? Point{} : cracks[0].right;
        for (std::size_t k = 0; k < cracks.size(); ++k) {
            const double x = 0.5 * (cracks[k].right.x + cracks[k].left.x) - o.x;
            const double y = 0.5 * (cracks[k].right.y + cracks[k].left.y) - o.y;
            const Sums& a = sums[k];
            sums[k + 1] = {a.x + x, a.y + y, a.xx + x * x, a.yy + y * y, a.xy + x * y};
        }
    }
    // The squared distances of the middles of cracks [from, to) from the line through a and b.
    double deviation(std::size_t from, std::size_t to, const Point& a, const Point& b) const {
        const Point o = cracks[0].right;
        const double ax = a.x - o.x;
        const double ay = a.y - o.y;
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double c = dx * ay - dy * ax;
        const double n = static_cast<double>(to - from);
        const double sx = sums[to].x - sums[from].x;
        const double sy = sums[to].y - sums[from].y;
        return (dx * dx * (sums[to].yy - sums[from].yy) + dy * dy * (sums[to].xx - sums[from].xx) -
                2 * dx * dy * (sums[to].xy - sums[from].xy) - 2 * c * (dx * sy - dy * sx) +
                n * c * c) /
               (dx * dx + dy * dy);
    }
    void add(Point at, std::uint32_t before, std::uint32_t after, bool forced, bool corner) {
        candidates.push_back({at, before, after, forced, corner, 0, 0.0, true, -1});
    }
};

int sign(int v) {
    return (v > 0) - (v < 0);
}

// One run of the path from a to b (half pixels, on one grid line). first: a is the path's start,
// already a candidate. turnA/turnB: the boundary turns at a/b. longRun: the whole run, of which
// this may be a part, keeps its middle straight. middle: the run's middle may be a vertex.
struct Run {
    Point a;
    Point b;
    bool first;
    bool turnA;
    bool turnB;
    bool longRun;
    bool middle;
};

void addRun(const Run& r, Path& path) {
    const Point u{sign(r.b.x - r.a.x), sign(r.b.y - r.a.y)};
    const Point n{-u.y, u.x};
    const int h = std::abs(r.b.x - r.a.x) + std::abs(r.b.y - r.a.y);
    // Cracks start on the grid of whole pixels: at a, or half a pixel back when a lies midway.
    const int along = u.x != 0 ? r.a.x : r.a.y;
    const int t0 = along % 2 == 0 ? 0 : -1;
    const auto first = static_cast<std::uint32_t>(path.cracks.size());
    for (int t = t0; t < h; t += 2) {
        const Point s{r.a.x + t * u.x, r.a.y + t * u.y};
        path.cracks.push_back(
            {{s.x + u.x + n.x, s.y + u.y + n.y}, {s.x + u.x - n.x, s.y + u.y - n.y}, n});
    }
    const auto candidate = [&](int t, bool forced, bool corner) {
        const Point at{r.a.x + t * u.x, r.a.y + t * u.y};
        const auto k = static_cast<std::uint32_t>((t - t0) / 2);
        if ((t - t0) % 2 == 0) {
            path.add(at, first + k, first + k, forced, corner);
        } else {
            path.add(at, first + k + 1, first + k, forced, corner);
        }
    };
    if (!r.first) {
        candidate(0, false, r.turnA);
    }
    if (r.longRun) {
        if (r.turnA && h > 2) {
            candidate(2, true, false);
        }
        if (r.turnB && h - 2 > (r.turnA ? 2 : 0)) {
            candidate(h - 2, true, false);
        }
    } else if (r.middle && h >= 2) {
        candidate(h / 2, false, false);
    }
}

Point halves(const CycleCorner& c) {
    return {2 * c.x, 2 * c.y};
}

int runLength(const CycleCorner& a, const CycleCorner& b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

void buildOpen(std::span<const CycleCorner> c, Path& path) {
    path.add(halves(c.front()), 0, 0, false, false);
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        const bool pinned = i == 0 || i + 2 == c.size();
        const int length = runLength(c[i], c[i + 1]);
        addRun({halves(c[i]), halves(c[i + 1]), i == 0, i > 0, i + 2 < c.size(),
                length >= kLongRun || (pinned && length >= kPinnedRun), true},
               path);
    }
    const auto all = static_cast<std::uint32_t>(path.cracks.size());
    path.add(halves(c.back()), all, all, false, false);
}

// Round from the longest run: from a pixel into it when it is long, else from its middle.
void buildClosed(std::span<const CycleCorner> c, Path& path) {
    const std::size_t m = c.size();
    std::size_t s = 0;
    for (std::size_t i = 1; i < m; ++i) {
        if (runLength(c[i], c[(i + 1) % m]) > runLength(c[s], c[(s + 1) % m])) {
            s = i;
        }
    }
    const CycleCorner& a = c[s];
    const CycleCorner& b = c[(s + 1) % m];
    const bool longest = runLength(a, b) >= kLongRun;
    const Point start = longest
                            ? Point{2 * a.x + 2 * sign(b.x - a.x), 2 * a.y + 2 * sign(b.y - a.y)}
                            : Point{a.x + b.x, a.y + b.y};
    path.add(start, 0, 0, false, false);
    addRun({start, halves(b), true, false, true, longest, false}, path);
    for (std::size_t i = 1; i < m; ++i) {
        const CycleCorner& from = c[(s + i) % m];
        const CycleCorner& to = c[(s + i + 1) % m];
        addRun({halves(from), halves(to), false, true, true, runLength(from, to) >= kLongRun, true},
               path);
    }
    addRun({halves(a), start, false, true, false, longest, false}, path);
    const auto all = static_cast<std::uint32_t>(path.cracks.size());
    path.add(start, all, all, false, false);
}

// The cheapest chain of sides from the first candidate to the last: fewest sides, then fewest
// turns of the pixel boundary among the vertices.
void shortestChain(Path& path) {
    auto& cand = path.candidates;
    const auto& cracks = path.cracks;
    constexpr std::int32_t kSide = 8;
    for (std::size_t j = 1; j < cand.size(); ++j) {
        cand[j].sides = std::numeric_limits<std::int32_t>::max();
    }
    // The deviation of a chain's sides from the boundary up to `to`, through `from`.
    const auto penaltyVia = [&](std::size_t from, std::size_t to) {
        return cand[from].penalty +
               path.deviation(cand[from].after, cand[to].before, cand[from].at, cand[to].at);
    };
    for (std::size_t i = 0; i + 1 < cand.size(); ++i) {
        if (cand[i].from < 0 && i > 0) {
            continue;
        }
        if (!cand[i].penaltyKnown) {
            cand[i].penalty = penaltyVia(static_cast<std::size_t>(cand[i].from), i);
            cand[i].penaltyKnown = true;
        }
        const Point q = cand[i].at;
        const Vec qf{static_cast<std::int64_t>(q.x) * kFine,
                     static_cast<std::int64_t>(q.y) * kFine};
        Cone cone;
        // A pixel centre the side keeps on its right, or passes by at most kSlack unless it lies
        // near the start; likewise on the left.
        const auto keep = [&](const Point& centre, const Point& outwards, std::int64_t side) {
            Vec c{static_cast<std::int64_t>(centre.x) * kFine - qf.x,
                  static_cast<std::int64_t>(centre.y) * kFine - qf.y};
            if (dot(c, c) >= kNearSquared) {
                c.x += outwards.x * kSlack;
                c.y += outwards.y * kSlack;
            }
            return cone.keepRightOf({side * c.x, side * c.y});
        };
        std::size_t c = cand[i].after;
        const std::size_t last = std::min(cand.size() - 1, i + kMaxReach);
        for (std::size_t j = i + 1; j <= last; ++j) {
            bool open = true;
            for (; c < cand[j].before && open; ++c) {
                const Point back{-cracks[c].across.x, -cracks[c].across.y};
                open = keep(cracks[c].right, cracks[c].across, 1) && keep(cracks[c].left, back, -1);
            }
            if (!open) {
                break;
            }
            const std::int32_t sides = cand[i].sides + kSide;
            Candidate& to = cand[j];
            if (sides <= to.sides && cone.contains({to.at.x - q.x, to.at.y - q.y})) {
                if (sides < to.sides) {
                    to.sides = sides;
                    to.penaltyKnown = false;
                    to.from = static_cast<std::int32_t>(i);
                } else {
                    if (!to.penaltyKnown) {
                        to.penalty = penaltyVia(static_cast<std::size_t>(to.from), j);
                        to.penaltyKnown = true;
                    }
                    const double penalty = penaltyVia(i, j);
                    if (penalty < to.penalty) {
                        to.penalty = penalty;
                        to.from = static_cast<std::int32_t>(i);
                    }
                }
            }
            if (to.forced) {
                break;
            }
        }
    }
}

}  // namespace

void fitPolygon(std::span<const CycleCorner> corners, bool closed, std::vector<Point>& vertices) {
    thread_local Path path;
    path.clear();
    if (closed) {
        buildClosed(corners, path);
    } else {
        buildOpen(corners, path);
    }
    path.summarise();
    shortestChain(path);
    vertices.clear();
    if (path.candidates.back().from < 0) {
        // A safeguard only: consecutive candidates always make a side, so the chain is found.
        for (const Candidate& c : path.candidates) {
            vertices.push_back(c.at);
        }
        return;
    }
    for (auto k = static_cast<std::int32_t>(path.candidates.size()) - 1; k >= 0;
         k = path.candidates[k].from) {
        vertices.push_back(path.candidates[k].at);
        if (k == 0) {
            break;
        }
    }
    std::reverse(vertices.begin(), vertices.end());
}

}  // namespace kamiro::vector
