#pragma once
// Every colour to its nearest palette entry by a perceptual measure, exactly: the one remap road
// of the palette roads. Each colour's answer depends on nothing but the colour, so rows may be
// mapped in any order and on any number of threads with the same result.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cielab.h"
#include "platform/bitmap.h"
#include "platform/color.h"

namespace kamiro {

enum class ColourMeasure {
    Din99,      // distance in DIN99: the measure the best palette is chosen by
    Ciede2000,  // CIEDE2000: the measure the user's own colours are matched by
};

class NearestColourMap {
  public:
    // 1 to 65,535 entries; equal entries are allowed (the first of them is the one found).
    NearestColourMap(std::vector<RgbValue> palette, ColourMeasure measure);

    int size() const { return static_cast<int>(palette_.size()); }
    RgbValue colour(int index) const { return palette_[static_cast<std::size_t>(index)]; }

    // The index of the entry nearest to color; among equally near entries the lowest index.
    int nearest(RgbValue color) const;

    // Rows [first, end) of source, a 24-bit bitmap, into the same rows of target (a 24-bit bitmap
    // of its size, source itself allowed), each pixel as its nearest entry. Threads may map
    // different rows at once: they share a cache of the answers, whatever colour found first.
    void mapRows(const Bitmap& source, Bitmap& target, int first, int end) const;

  private:
    // The colour where the measure is taken: CIELAB, or DIN99 for Din99.
    Lab pointOf(RgbValue color) const;
    double difference(const Lab& x, const Lab& y) const;
    int nearestPoint(const Lab& point) const;

    struct Free {
        void operator()(std::uint16_t* p) const { std::free(p); }
    };

    std::vector<RgbValue> palette_;
    std::vector<Lab> points_;        // the entries where the measure is taken
    std::vector<int> byLightness_;   // entry indices in order of lightness
    std::vector<double> lightness_;  // their lightness, in that order
    ColourMeasure measure_;
    // One answer (index + 1; 0 while unknown) per 24-bit colour, on zeroed pages that are only
    // touched for the colours a picture has.
    std::unique_ptr<std::uint16_t[], Free> cache_;
};

}  // namespace kamiro
