// How a poster looks against its picture: the number of 4-connected areas of one colour, how
// many are under 25 pixels and the share of the picture they cover, and the mean and 95th
// percentile CIEDE2000 difference of every pixel from the picture's.
// Usage: poster_quality PICTURE POSTER   (prints one line of "name=value" figures)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "colour/cielab.h"
#include "io/picture_reader.h"
#include "platform/bitmap.h"

namespace {

using kamiro::Bitmap;

// The colour of a 24-bit pixel (blue, green, red) as the colour engine's measures take it.
kamiro::RgbValue rgbOf(const std::uint8_t* bgr) {
    return bgr[2] | (static_cast<kamiro::RgbValue>(bgr[1]) << 8) |
           (static_cast<kamiro::RgbValue>(bgr[0]) << 16);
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
            const double d =
                kamiro::ciede2000(kamiro::labOf(rgbOf(a + 3 * x)), kamiro::labOf(rgbOf(b + 3 * x)));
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
