#include "nearest_colour_map.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

namespace kamiro {

namespace {

constexpr std::size_t kColourCount = std::size_t{1} << 24;

// The channel's bits spread to every third place, from the given one: a colour's key interleaves
// its channels' bits from the top, so that near colours (as neighbouring pixels mostly are) have
// their answers near each other in the cache, in the same memory lines.
struct SpreadBits {
    std::array<std::uint32_t, 256> red{}, green{}, blue{};
    SpreadBits() {
        for (std::uint32_t v = 0; v < 256; ++v) {
            std::uint32_t spread = 0;
            for (int bit = 0; bit < 8; ++bit) {
                spread |= ((v >> bit) & 1u) << (3 * bit);
            }
            red[v] = spread << 2;
            green[v] = spread << 1;
            blue[v] = spread;
        }
    }
};

const SpreadBits kSpread;

std::size_t keyOf(const std::uint8_t* bgr) {
    return kSpread.red[bgr[2]] | kSpread.green[bgr[1]] | kSpread.blue[bgr[0]];
}

}  // namespace

NearestColourMap::NearestColourMap(std::vector<RgbValue> palette, ColourMeasure measure)
    : palette_(std::move(palette)), measure_(measure) {
    points_.reserve(palette_.size());
    for (const RgbValue c : palette_) {
        points_.push_back(pointOf(c));
    }
    byLightness_.resize(palette_.size());
    std::iota(byLightness_.begin(), byLightness_.end(), 0);
    std::stable_sort(byLightness_.begin(), byLightness_.end(), [this](int x, int y) {
        return points_[static_cast<std::size_t>(x)].l < points_[static_cast<std::size_t>(y)].l;
    });
    for (const int i : byLightness_) {
        lightness_.push_back(points_[static_cast<std::size_t>(i)].l);
    }
    cache_.reset(static_cast<std::uint16_t*>(std::calloc(kColourCount, sizeof(std::uint16_t))));
    if (!cache_) {
        throw std::bad_alloc();
    }
}

Lab NearestColourMap::pointOf(RgbValue color) const {
    return measure_ == ColourMeasure::Din99 ? din99Of(labOf(color)) : labOf(color);
}

double NearestColourMap::difference(const Lab& x, const Lab& y) const {
    return measure_ == ColourMeasure::Din99 ? labDistanceSquared(x, y) : ciede2000(x, y);
}

int NearestColourMap::nearest(RgbValue color) const {
    return nearestPoint(pointOf(color));
}

// The entries are visited outwards from the colour's lightness: no entry further away in
// lightness than the best difference found so far can be nearer, for either measure, so the
// search stops there.
int NearestColourMap::nearestPoint(const Lab& lab) const {
    const auto n = static_cast<std::ptrdiff_t>(byLightness_.size());
    const auto bound = [this, &lab](double entryLightness) {
        const double dl = std::abs(entryLightness - lab.l);
        // The CIEDE2000 bound is made a little smaller against rounding, so that a search never
        // stops before an entry that ties.
        return measure_ == ColourMeasure::Din99 ? dl * dl : dl / kLightnessWeightBound * (1 - 1e-9);
    };
    std::ptrdiff_t up =
        std::lower_bound(lightness_.begin(), lightness_.end(), lab.l) - lightness_.begin();
    std::ptrdiff_t down = up - 1;
    double best = std::numeric_limits<double>::infinity();
    int bestIndex = 0;
    while (down >= 0 || up < n) {
        const double downBound = down >= 0 ? bound(lightness_[static_cast<std::size_t>(down)])
                                           : std::numeric_limits<double>::infinity();
        const double upBound = up < n ? bound(lightness_[static_cast<std::size_t>(up)])
                                      : std::numeric_limits<double>::infinity();
        const bool takeDown = downBound <= upBound;
        if ((takeDown ? downBound : upBound) > best) {
            break;
        }
        const int index = byLightness_[static_cast<std::size_t>(takeDown ? down-- : up++)];
        const double d = difference(lab, points_[static_cast<std::size_t>(index)]);
        if (d < best || (d == best && index < bestIndex)) {
            best = d;
            bestIndex = index;
        }
    }
    return bestIndex;
}

void NearestColourMap::mapRows(const Bitmap& source, Bitmap& target, int first, int end) const {
    std::vector<std::array<std::uint8_t, 3>> bgr(palette_.size());
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        bgr[i] = {blueOf(palette_[i]), greenOf(palette_[i]), redOf(palette_[i])};
    }
    const int width = source.width();
    for (int y = first; y < end; ++y) {
        const std::uint8_t* p = source.row(y);
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < width; ++x, p += 3, out += 3) {
            const std::size_t key = keyOf(p);
            // Relaxed is enough: every thread that finds a colour stores the same answer.
            std::atomic_ref<std::uint16_t> slot(cache_[key]);
            int index = slot.load(std::memory_order_relaxed) - 1;
            if (index < 0) {
                index = nearest(pixelValue(p));
                slot.store(static_cast<std::uint16_t>(index + 1), std::memory_order_relaxed);
            }
            const auto& c = bgr[static_cast<std::size_t>(index)];
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
        }
    }
}

}  // namespace kamiro
