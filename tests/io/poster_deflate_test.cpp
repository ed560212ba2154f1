// The poster encoder: zlib inflates what it writes to exactly the bytes given, for any bytes and
// options, alone or as one piece among others; and on posters' rows it is no larger than zlib's
// deepest search.

#include "io/poster_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace kamiro {
namespace {

constexpr int kRawDeflate = -15;

// Raw deflate data inflated, or nullopt-like failure as an empty vector with ok false.
std::vector<std::uint8_t> inflatedRaw(const std::vector<std::uint8_t>& deflated,
                                      std::size_t expected, bool& ok) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, kRawDeflate), Z_OK);
    std::vector<std::uint8_t> out(expected + 64);
    z.next_in = const_cast<std::uint8_t*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    ok = status == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Bytes of several kinds: rows of runs that shift a little from row to row (a poster's), whole
// rows repeated (a mosaic's), noise, one byte over and over, and every byte value in turn.
std::vector<std::uint8_t> bytesOf(const std::string& kind, std::size_t size, std::size_t rowBytes) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 random(11);
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t x = i % rowBytes;
        const std::size_t y = i / rowBytes;
        if (kind == "poster") {
            // Rings, an ellipse and wide stripes: flat areas whose edges move row by row.
            const long dx = static_cast<long>(x) - 200;
            const long dy = static_cast<long>(y) - 150;
            const long ex = static_cast<long>(x) - 420;
            const long ey = static_cast<long>(y) - 260;
            const long value = (dx * dx + dy * dy) / 2500 % 5 +
                               5 * (ex * ex / 3 + ey * ey < 90 * 90) +
                               static_cast<long>((x + 2 * y) / 61 % 3) * 10;
            bytes[i] = x == 0 ? 0 : static_cast<std::uint8_t>(value);
        } else if (kind == "mosaic") {
            bytes[i] = x == 0 ? 0 : static_cast<std::uint8_t>((x / 4 * 31 + y / 8 * 17) % 9);
        } else if (kind == "noise") {
            bytes[i] = static_cast<std::uint8_t>(random());
        } else if (kind == "one") {
            bytes[i] = 0x5A;
        } else if (kind == "values") {
            bytes[i] = static_cast<std::uint8_t>(i);
        }
    }
    return bytes;
}

TEST(PosterDeflate, InflatesToTheBytesGiven) {
    struct Case {
        const char* kind;
        std::size_t size;
        PosterDeflateOptions options;
    };
    const Case cases[] = {
        {"poster", 0, {}},
        {"poster", 1, {}},
        {"one", 2, {}},
        {"one", 3, {}},
        {"one", 259, {}},
        {"one", 100000, {.rowBytes = 301}},
        {"poster", 300000, {.rowBytes = 601}},  // three blocks
        {"poster", 50000, {.rowBytes = 601, .pixelBytes = 3}},
        {"poster", 50000, {.rowBytes = 0, .chainDepth = 0, .passes = 1}},
        {"poster", 50000, {.rowBytes = 601, .chainDepth = 200, .passes = 4}},
        {"mosaic", 200000, {.rowBytes = 801}},
        {"mosaic", 40000, {.rowBytes = 40001}},  // a row longer than the window
        {"noise", 70000, {.rowBytes = 97}},
        {"values", 70000, {.rowBytes = 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " of " + std::to_string(c.size) + " bytes, rows of " +
                     std::to_string(c.options.rowBytes));
        const std::size_t rowBytes = c.options.rowBytes == 0 ? 1000 : c.options.rowBytes;
        const std::vector<std::uint8_t> bytes = bytesOf(c.kind, c.size, rowBytes);
        std::vector<std::uint8_t> out;
        posterDeflate({}, bytes, c.options, true, out);
        bool ok = false;
        EXPECT_EQ(inflatedRaw(out, bytes.size(), ok), bytes);
        EXPECT_TRUE(ok);
    }
}

// Pieces written apart, each reading the bytes before it, join into one stream: every piece but
// the last ends on a byte boundary without a final block.
TEST(PosterDeflate, PiecesWithTheirHistoryJoinIntoOneStream) {
    for (const char* kind : {"poster", "mosaic", "one", "noise"}) {
        SCOPED_TRACE(kind);
        const std::vector<std::uint8_t> bytes = bytesOf(kind, 250000, 601);
        const std::span<const std::uint8_t> all(bytes);
        std::vector<std::uint8_t> out;
        const std::size_t pieces[] = {0, 1, 70000, 70001, 180000, bytes.size()};
        for (std::size_t k = 0; k + 1 < std::size(pieces); ++k) {
            posterDeflate(all.first(pieces[k]), all.subspan(pieces[k], pieces[k + 1] - pieces[k]),
                          {.rowBytes = 601}, k + 2 == std::size(pieces), out);
        }
        bool ok = false;
        EXPECT_EQ(inflatedRaw(out, bytes.size(), ok), bytes);
        EXPECT_TRUE(ok);
    }
}

std::size_t zlibBestSize(const std::vector<std::uint8_t>& bytes) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, kRawDeflate, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = const_cast<std::uint8_t*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const std::size_t size = z.total_out;
    deflateEnd(&z);
    return size;
}

// What it is for: a parse that loses its matches (after a run of the longest length, say, or
// inside runs) still inflates right but falls behind zlib at once.
TEST(PosterDeflate, PostersRowsComeOutSmall) {
    const std::vector<std::uint8_t> poster = bytesOf("poster", 240000, 601);
    std::vector<std::uint8_t> out;
    posterDeflate({}, poster, {.rowBytes = 601}, true, out);
    EXPECT_LE(out.size(), zlibBestSize(poster));
    // One byte over and over is a match of the longest length after another, two bits each
    // once the codes are made; a literal in place of one costs more than the match.
    const std::vector<std::uint8_t> run = bytesOf("one", 240000, 601);
    out.clear();
    posterDeflate({}, run, {.rowBytes = 601}, true, out);
    EXPECT_LT(out.size(), 400u);
}

}  // namespace
}  // namespace kamiro
