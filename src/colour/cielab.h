#pragma once
// CIELAB (D65 white, from sRGB) and the CIEDE2000 colour difference: the measures the palette
// roads choose and map colours by.

#include <cstdint>

#include "platform/color.h"

namespace kamiro {

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

// An sRGB colour of 8-bit channels in CIELAB.
Lab labOf(RgbValue color);
// The same for channels on the 0..255 scale that need not be whole (the mean of many pixels).
Lab labOfChannels(double red, double green, double blue);
// The sRGB colour nearest to a CIELAB colour, each channel rounded and held to 0..255.
RgbValue rgbOfLab(const Lab& lab);

// The squared distance in CIELAB (CIE76 squared).
inline double labDistanceSquared(const Lab& x, const Lab& y) {
    const double dl = x.l - y.l;
    const double da = x.a - y.a;
    const double db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

// DIN99 (DIN 6176): CIELAB with its lightness and chroma compressed so that plain distances in it
// follow the eye about as CIEDE2000 does. Held in a Lab as (L99, a99, b99); the second turns it
// back.
Lab din99Of(const Lab& lab);
Lab labOfDin99(const Lab& din99);

// CIEDE2000 with the reference weights kL = kC = kH = 1.
double ciede2000(const Lab& x, const Lab& y);

// No CIEDE2000 between two colours is smaller than their lightness difference divided by this:
// the lightness weight SL never exceeds 1.7472, and the chroma and hue terms with their rotation
// add nothing negative. Rounded up, so that a search may stop on it.
inline constexpr double kLightnessWeightBound = 1.7475;

}  // namespace kamiro
