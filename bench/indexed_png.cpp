// The indexed PNG beside the truecolour one: reads each PNG file given (not timed), encodes its
// pixels both ways and prints one line per file: pixels, truecolour bytes, indexed bytes (or
// "truecolour" when the picture has more than 256 colours) and the indexed encoding's CPU
// seconds (all threads) and wall seconds. bench/indexed_png.sh sets these beside optipng.

#include <chrono>
#include <cstdio>
#include <ctime>

#include "io/picture_reader.h"
#include "io/picture_writer.h"

namespace {

double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: indexed_png FILE.png...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const kamiro::Bitmap picture = kamiro::loadPicture(argv[i]);
        const std::size_t truecolour = kamiro::encodePng(picture).size();
        const double start = cpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        const kamiro::EncodedPng indexed = kamiro::encodeIndexedPng(picture);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        const double seconds = cpuSeconds() - start;
        std::printf("%s %lld %zu %zu %s %.3f %.3f\n", argv[i],
                    static_cast<long long>(picture.width()) * picture.height(), truecolour,
                    indexed.bytes.size(), indexed.indexed ? "indexed" : "truecolour", seconds,
                    wall.count());
    }
    return 0;
}
