// How a poster looks against its picture: the number of 4-connected areas of one colour, how
// many are under 25 pixels and the share of the picture they cover, and the mean and 95th
// percentile CIEDE2000 difference of every pixel from the picture's.
// Usage: poster_quality PICTURE POSTER   (prints one line of "name=value" figures)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "io/picture_reader.h"
#include "platform/bitmap.h"

namespace {

using kamiro::Bitmap;

struct Lab {
    double l, a, b;
};

double linear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB (D65) to CIE L*a*b*, for the bytes of a 24-bit row (blue, green, red).
Lab labOf(const std::uint8_t* bgr) {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            t[static_cast<std::size_t>(i)] = linear(i);
        }
        return t;
    }();
    const double r = table[bgr[2]], g = table[bgr[1]], b = table[bgr[0]];
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// CIEDE2000 (Sharma, Wu and Dalal's formulation), with kL = kC = kH = 1.
double ciede2000(const Lab& p, const Lab& q) {
    constexpr double kPi = 3.14159265358979323846;
    const auto degrees = [](double r) { return r * 180.0 / kPi; };
    const auto radians = [](double d) { return d * kPi / 180.0; };
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cMean = (c1 + c2) / 2.0;
    const double c7 = std::pow(cMean, 7.0);
    const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
    const double cp1 = std::hypot(a1, p.b), cp2 = std::hypot(a2, q.b);
    const auto hue = [&](double b, double a) {
        if (a == 0.0 && b == 0.0) {
            return 0.0;
        }
        const double h = degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dL = q.l - p.l, dC = cp2 - cp1;
    double dh = 0.0;
    if (cp1 * cp2 != 0.0) {
        dh = h2 - h1;
        if (dh > 180.0) {
            dh -= 360.0;
        } else if (dh < -180.0) {
            dh += 360.0;
        }
    }
    const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2.0));
    const double lMean = (p.l + q.l) / 2.0, cpMean = (cp1 + cp2) / 2.0;
    double hMean = h1 + h2;
    if (cp1 * cp2 != 0.0) {
        if (std::abs(h1 - h2) <= 180.0) {
            hMean /= 2.0;
        } else {
            hMean = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
        }
    }
    const double t =
        1.0 - 0.17 * std::cos(radians(hMean - 30.0)) + 0.24 * std::cos(radians(2.0 * hMean)) +
        0.32 * std::cos(radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(radians(4.0 * hMean - 63.0));
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cp7 = std::pow(cpMean, 7.0);
    const double rc = 2.0 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7.0)));
    const double l50 = (lMean - 50.0) * (lMean - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * cpMean;
    const double sh = 1.0 + 0.015 * cpMean * t;
    const double rt = -std::sin(radians(2.0 * dTheta)) * rc;
    return std::sqrt((dL / sl) * (dL / sl) + (dC / sc) * (dC / sc) + (dH / sh) * (dH / sh) +
                     rt * (dC / sc) * (dH / sh));
}

std::uint32_t packed(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

// The sizes of the 4-connected areas of one colour, by a flood fill over a mark a pixel.
std::vector<std::int64_t> areaSizes(const Bitmap& poster) {
    const int w = poster.width(), h = poster.height();
    std::vector<bool> seen(static_cast<std::size_t>(w) * h, false);
    std::vector<std::int64_t> sizes;
    std::vector<std::int64_t> stack;
    const auto colour = [&](std::int64_t i) {
        return packed(poster.row(static_cast<int>(i / w)) + 3 * (i % w));
    };
    for (std::int64_t start = 0; start < static_cast<std::int64_t>(w) * h; ++start) {
        if (seen[static_cast<std::size_t>(start)]) {
            continue;
        }
        const std::uint32_t c = colour(start);
        std::int64_t size = 0;
        seen[static_cast<std::size_t>(start)] = true;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::int64_t i = stack.back();
            stack.pop_back();
            ++size;
            const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
            const std::int64_t next[4] = {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1,
                                          y > 0 ? i - w : -1, y + 1 < h ? i + w : -1};
            for (const std::int64_t n : next) {
                if (n >= 0 && !seen[static_cast<std::size_t>(n)] && colour(n) == c) {
                    seen[static_cast<std::size_t>(n)] = true;
                    stack.push_back(n);
                }
            }
        }
        sizes.push_back(size);
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: poster_quality PICTURE POSTER\n");
        return 2;
    }
    const Bitmap picture = kamiro::loadPicture(argv[1]);
    const Bitmap poster = kamiro::loadPicture(argv[2]);
    if (picture.width() != poster.width() || picture.height() != poster.height()) {
        std::fprintf(stderr, "poster_quality: the two pictures differ in size\n");
        return 1;
    }
    const std::vector<std::int64_t> sizes = areaSizes(poster);
    std::int64_t small = 0, smallPixels = 0, smallest = sizes.empty() ? 0 : sizes.front();
    for (const std::int64_t s : sizes) {
        smallest = std::min(smallest, s);
        if (s < 25) {
            ++small;
            smallPixels += s;
        }
    }
    // The differences, by 0.01 steps of CIEDE2000 in a histogram for the percentile.
    std::vector<std::int64_t> histogram(20001, 0);
    double sum = 0.0;
    const std::int64_t pixels = static_cast<std::int64_t>(picture.width()) * picture.height();
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* a = picture.row(y);
        const std::uint8_t* b = poster.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const double d = ciede2000(labOf(a + 3 * x), labOf(b + 3 * x));
            sum += d;
            ++histogram[static_cast<std::size_t>(std::min(d * 100.0, 20000.0))];
        }
    }
    std::int64_t seen = 0;
    double p95 = 0.0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        seen += histogram[i];
        if (seen * 100 >= pixels * 95) {
            p95 = static_cast<double>(i) / 100.0;
            break;
        }
    }
    std::printf(
        "areas=%lld smallest=%lld under25=%lld under25_share=%.4f mean_de=%.3f p95_de=%.2f\n",
        static_cast<long long>(sizes.size()), static_cast<long long>(smallest),
        static_cast<long long>(small), static_cast<double>(smallPixels) / pixels, sum / pixels,
        p95);
    return 0;
}
