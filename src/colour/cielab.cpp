/*
 * Converts sRGB colours to CIELAB and back, warps CIELAB into DIN99 and back, and measures the
 * CIEDE2000 difference of two CIELAB colours. On the way in, a channel is made linear, the three
 * are mixed into XYZ relative to the white, and a cube-root curve gives lightness and the two
 * colour axes; the way out undoes these steps in reverse order. The table of linearised channel
 * values is the only shared state, built on first use and only read afterwards.
 */
#include "cielab.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kamiro {

namespace {

// The D65 white of sRGB, in XYZ scaled to Y = 1.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

double linearOf(double channel) {
    const double c = channel / 255.0;
    // The sRGB curve is a straight line near black and a power above it: channel 10 (0.0392) takes
    // the line and gives about 0.00304, channel 11 (0.0431) takes the power.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double encodedOf(double linear) {
    const double c =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return c * 255.0;
}

const std::array<double, 256>& linearTable() {
    // A local static is initialised once even when several threads arrive together, so the
    // parallel callers need no lock.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            t[static_cast<std::size_t>(i)] = linearOf(i);
        }
        return t;
    }();
    return table;
}

// The two constants multiply to 8, so both branches of labF meet at the threshold: (8 + 16) / 116
// = 6/29, which is also the cube root of 216/24389. Changing one alone would open a jump in the
// curve.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t) {
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116;
}

double labFInverse(double f) {
    // Testing the cube against the same threshold picks the branch labF took. Black has f = 16/116
    // and comes back as 0 through the straight line.
    const double cube = f * f * f;
    return cube > kEpsilon ? cube : (116 * f - 16) / kKappa;
}

Lab labOfLinear(double r, double g, double b) {
    // Each matrix row sums to its white component (0.4124564 + 0.3575761 + 0.1804375 = 0.95047),
    // so equal channels give nearly equal x, y and z. Greys thus land at a and b of almost 0, and
    // white at a lightness of 100.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX;
    const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / kWhiteY;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhiteZ;
    const double fx = labF(x);
    const double fy = labF(y);
    const double fz = labF(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

std::uint8_t roundedChannel(double c) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(c), 0L, 255L));
}

double degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// The hue angle in degrees, 0..360; 0 for a colour without chroma.
double hueOf(double b, double a) {
    if (a == 0 && b == 0) {
        return 0;
    }
    const double h = degrees(std::atan2(b, a));
    // atan2 answers in -180..180, so the lower half is turned up: b = -1 with a = 0 gives -90,
    // returned as 270.
    return h < 0 ? h + 360 : h;
}

}  // namespace

Lab labOf(RgbValue color) {
    const auto& t = linearTable();
    return labOfLinear(t[redOf(color)], t[greenOf(color)], t[blueOf(color)]);
}

Lab labOfChannels(double red, double green, double blue) {
    // Fractional channels cannot index the table, so the curve is worked out on each call.
    return labOfLinear(linearOf(red), linearOf(green), linearOf(blue));
}

RgbValue rgbOfLab(const Lab& lab) {
    const double fy = (lab.l + 16) / 116;
    const double x = labFInverse(fy + lab.a / 500) * kWhiteX;
    const double y = labFInverse(fy) * kWhiteY;
    const double z = labFInverse(fy - lab.b / 200) * kWhiteZ;
    const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    const auto channel = [](double linear) {
        // A CIELAB colour outside sRGB gives linear values below 0 or above 1. They are cut per
        // channel before encoding, so such a colour does not survive a round trip.
        return roundedChannel(encodedOf(std::clamp(linear, 0.0, 1.0)));
    };
    return rgb(channel(r), channel(g), channel(b));
}

namespace {

// Both DIN99 directions share this angle; the inverse only undoes the rotation while they agree.
constexpr double kDin99Angle = 16 * std::numbers::pi / 180;

}  // namespace

Lab din99Of(const Lab& lab) {
    // The a/b plane is turned by 16 degrees and its second axis squeezed by 0.7. The chroma g is
    // then compressed logarithmically, 100 becoming about 37.9, and both axes are scaled by c / g
    // so that the angle stays. Without chroma the scale is 0, which avoids 0 / 0.
    const double e = lab.a * std::cos(kDin99Angle) + lab.b * std::sin(kDin99Angle);
    const double f = 0.7 * (lab.b * std::cos(kDin99Angle) - lab.a * std::sin(kDin99Angle));
    const double g = std::hypot(e, f);
    const double c = std::log1p(0.045 * g) / 0.045;
    const double scale = g > 0 ? c / g : 0;
    return {105.51 * std::log1p(0.0158 * lab.l), e * scale, f * scale};
}

Lab labOfDin99(const Lab& din99) {
    const double c = std::hypot(din99.a, din99.b);
    // The chroma is expanded before the 0.7 is divided out, because the compression was measured
    // on the squeezed axis.
    const double g = std::expm1(0.045 * c) / 0.045;
    const double scale = c > 0 ? g / c : 0;
    const double e = din99.a * scale;
    const double f = din99.b * scale / 0.7;
    return {std::expm1(din99.l / 105.51) / 0.0158,
            e * std::cos(kDin99Angle) - f * std::sin(kDin99Angle),
            e * std::sin(kDin99Angle) + f * std::cos(kDin99Angle)};
}

double ciede2000(const Lab& x, const Lab& y) {
    const double c1 = std::hypot(x.a, x.b);
    const double c2 = std::hypot(y.a, y.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    // Stretches the a axis for weak colours: g is 0.5 at no chroma, about 0.146 at a mean of 25,
    // and nears 0 for strong colours.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * x.a;
    const double a2 = (1 + g) * y.a;
    const double cp1 = std::hypot(a1, x.b);
    const double cp2 = std::hypot(a2, y.b);
    const double hp1 = hueOf(x.b, a1);
    const double hp2 = hueOf(y.b, a2);

    const double dL = y.l - x.l;
    const double dC = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        // The difference goes the short way round the circle: from 350 to 10 is -340, corrected to
        // 20. A colour without chroma has no hue, so dh then stays 0.
        dh = hp2 - hp1;
        if (dh > 180) {
            dh -= 360;
        } else if (dh < -180) {
            dh += 360;
        }
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));

    const double lMean = (x.l + y.l) / 2;
    const double cpMean = (cp1 + cp2) / 2;
    // If either colour is grey its hue is 0, so the plain sum is already the other's hue and must
    // not be halved. Otherwise the mean lies on the short arc: 350 and 20 sum to 370 and give 5,
    // while 10 and 300 give 335.
    double hMean = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        if (std::abs(hp1 - hp2) <= 180) {
            hMean /= 2;
        } else {
            hMean = hMean < 360 ? (hMean + 360) / 2 : (hMean - 360) / 2;
        }
    }
    const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) +
                     0.24 * std::cos(radians(2 * hMean)) + 0.32 * std::cos(radians(3 * hMean + 6)) -
                     0.20 * std::cos(radians(4 * hMean - 63));
    // A bell around hue 275 that peaks at 30 degrees; through rT it ties chroma and hue
    // differences together in the blues.
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cpMean7 = std::pow(cpMean, 7);
    const double rC = 2 * std::sqrt(cpMean7 / (cpMean7 + std::pow(25.0, 7)));
    const double lShift = (lMean - 50) * (lMean - 50);
    const double sL = 1 + 0.015 * lShift / std::sqrt(20 + lShift);
    const double sC = 1 + 0.045 * cpMean;
    const double sH = 1 + 0.015 * cpMean * t;
    const double rT = -std::sin(radians(2 * dTheta)) * rC;

    const double l = dL / sL;
    const double c = dC / sC;
    const double h = dH / sH;
    // The last term can be negative, but rT stays within 1.74 of zero, so c and h together never
    // push the sum below zero. The signs of c and h matter here, which is why they are not squared
    // earlier.
    return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

}  // namespace kamiro
