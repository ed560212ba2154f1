// The encoding floor of a PNG result: reads a PNG file (not timed), then times zlib at level 7
// over its Sub-filtered truecolour rows, as Kamiro's writer must compress them. Prints
// "seconds: S" on standard error for the benchmark script.

#include <zlib.h>
#include <chrono>
#include <cstdio>
#include <vector>

#include "io/picture_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zlib_floor FILE.png\n");
        return 2;
    }
    const kamiro::Bitmap picture = kamiro::loadPicture(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    z_stream z{};
    deflateInit2(&z, 7, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width()) * 3;
    std::vector<unsigned char> row(rowBytes + 1), out(1 << 20);
    for (int y = 0; y < picture.height(); ++y) {
        const unsigned char* bgr = picture.row(y);
        row[0] = 1;
        for (std::size_t i = 0; i < rowBytes; i += 3) {
            const unsigned char rgb[3] = {bgr[i + 2], bgr[i + 1], bgr[i]};
            for (int c = 0; c < 3; ++c) {
                const unsigned char left = i >= 3 ? bgr[i - 3 + 2 - c] : 0;
                row[1 + i + c] = static_cast<unsigned char>(rgb[c] - left);
            }
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, Z_NO_FLUSH);
        } while (z.avail_out == 0);
    }
    int rc;
    do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        rc = deflate(&z, Z_FINISH);
    } while (rc == Z_OK);
    deflateEnd(&z);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "seconds: %.4f\n", s);
    return 0;
}
