// The zlib stream of independently deflated pieces: zlib inflates it to exactly the rows given,
// whatever the pieces' sizes and contents, and its bytes do not depend on the number of cores.

#include "io/deflate_pieces.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "io_test_support.h"

namespace kamiro {
namespace {

// Inflates with one byte to spare, so a stream that holds one byte too many comes back longer than
// the rows instead of being cut to fit. uncompress also checks the stream's Adler-32 sum.
std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
    std::vector<std::uint8_t> out(size + 1);
    // Goes in as the room available and comes back as the number of bytes written.
    uLongf length = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())),
              Z_OK);
    out.resize(length);
    return out;
}

std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& rows, std::size_t rowBytes,
                                   int rowsPerPiece, const DeflateEffort& effort) {
    // The rows must be a whole number of rowBytes; a remainder would be dropped by this division.
    const int rowCount = static_cast<int>(rows.size() / rowBytes);
    // The callback copies rows first up to, but not including, end. It only reads the shared rows
    // and depends on nothing but its arguments, so it may be called from several threads, in any
    // order, and more than once for the same rows.
    return deflateRowsInPieces(rowCount, rowBytes, rowsPerPiece, effort,
                               [&](int first, int end, std::uint8_t* out) {
                                   std::memcpy(out, rows.data() + first * rowBytes,
                                               static_cast<std::size_t>(end - first) * rowBytes);
                               });
}

// Rows of several kinds, so that pieces end in compressed blocks at every bit offset and in
// stored blocks (libdeflate keeps random bytes stored).
std::vector<std::uint8_t> rowsOf(const std::string& kind, std::size_t rowBytes, int rowCount) {
    // Starts as all zeros, which is what "zeros" returns: that kind matches no branch below.
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(rowCount));
    // A fixed seed gives the same bytes on each run, so a failing case can be repeated.
    std::mt19937 random(7);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t x = i % rowBytes;
        const std::size_t y = i / rowBytes;
        if (kind == "runs") {
            // Stretches of 40 equal bytes that shift by one byte every three rows: at x = 85, y =
            // 6 the value is (85 + 2) / 40 % 5 = 2.
            rows[i] = static_cast<std::uint8_t>((x + y / 3) / 40 % 5);
        } else if (kind == "random") {
            rows[i] = static_cast<std::uint8_t>(random());
        } else if (kind == "mixed") {
            // Rows 1, 5, 9 and so on are random, the others follow a short pattern, so one piece
            // can hold both kinds.
            rows[i] = y % 4 == 1 ? static_cast<std::uint8_t>(random())
                                 : static_cast<std::uint8_t>(x * y % 7);
        }
    }
    return rows;
}

// Each case is deflated with one, two and three workers. Every stream must inflate to the rows,
// and all three must be equal byte for byte.
TEST(DeflatePieces, InflatesToTheRowsWithTheSameBytesOnAnyNumberOfCores) {
    struct Case {
        const char* kind;
        std::size_t rowBytes;
        int rowCount;
        // The last piece takes what is left: 40 rows by 3 make 14 pieces, the last of one row, and
        // 40 rows by 100 make a single piece of 40.
        int rowsPerPiece;
        // In braces: the level, then the finer level and the pieces, counted from 0, that get it.
        // 29 rows by 2 make 15 pieces, so {14, 0, 5} names the last and the first, out of order.
        DeflateEffort effort;
    };
    // Efforts with a finer level for some pieces mix pieces of two compressors in one stream.
    const Case cases[] = {
        {"runs", 301, 40, 1, {10}},
        {"runs", 301, 40, 3, {7}},
        {"runs", 301, 40, 40, {12}},
        {"runs", 301, 40, 100, {1}},
        {"zeros", 1, 1, 1, {9}},
        {"zeros", 5000, 9, 2, {6}},
        {"random", 97, 30, 4, {10}},
        {"random", 97, 30, 7, {1}},
        {"mixed", 513, 29, 5, {8}},
        {"mixed", 513, 29, 1, {12}},
        {"mixed", 70000, 3, 1, {7}},
        {"runs", 301, 40, 3, {9, 10, {3, 7, 11}}},
        {"mixed", 513, 29, 2, {1, 12, {14, 0, 5}}},
        {"random", 97, 30, 1, {8, 10, {2, 29}}},
        {"runs", 301, 40, 40, {8, 12, {0}}},
        // The poster encoder's pieces also read the rows before them, up to its whole window.
        {"runs", 301, 40, 3, {.level = 9, .poster = PosterDeflateOptions{}}},
        {"runs", 301, 400, 50, {.level = 9, .poster = PosterDeflateOptions{.chainDepth = 16}}},
        {"mixed", 513, 29, 5, {.level = 9, .poster = PosterDeflateOptions{.passes = 1}}},
        {"mixed", 70000, 3, 1, {.level = 9, .poster = PosterDeflateOptions{}}},
        {"random", 97, 30, 7, {.level = 9, .poster = PosterDeflateOptions{}}},
        {"zeros", 1, 1, 1, {.level = 9, .poster = PosterDeflateOptions{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.rowBytes) + " x " +
                     std::to_string(c.rowCount) + " by " + std::to_string(c.rowsPerPiece) +
                     " at level " + std::to_string(c.effort.level) + ", " +
                     std::to_string(c.effort.finerLevel) + " for " +
                     std::to_string(c.effort.finerPieces.size()) + " pieces" +
                     (c.effort.poster ? ", poster encoder" : ""));
        const std::vector<std::uint8_t> rows = rowsOf(c.kind, c.rowBytes, c.rowCount);
        std::vector<std::uint8_t> first;
        for (const int workers : {1, 2, 3}) {
            // Kept alive through the deflating below, and gone before the next round sets another
            // number.
            const test::RowBandWorkers bands(workers);
            const std::vector<std::uint8_t> stream =
                deflated(rows, c.rowBytes, c.rowsPerPiece, c.effort);
            EXPECT_EQ(inflated(stream, rows.size()), rows);
            // A zlib stream is never empty, so an empty first means that this is the round with
            // one worker, whose bytes the others are measured against.
            if (first.empty()) {
                first = stream;
            }
            EXPECT_EQ(stream, first) << workers << " workers";
        }
    }
}

// The expected figures round up twice, to whole pieces and then to whole rows: 4000 x 6001 bytes
// are 22.9 MiB, so 23 pieces, and 4000 / 23 = 173.9 gives 174 rows. A row is never split, so one
// row of 5 million bytes stays one piece.
TEST(DeflatePieces, PiecesHoldAboutTheBytesAsked) {
    EXPECT_EQ(rowsPerDeflatePiece(4000, 6001, std::size_t{1} << 20), 174);  // 23 pieces
    EXPECT_EQ(rowsPerDeflatePiece(1250, 1601, std::size_t{1} << 20), 625);  // 2 MP: both cores
    EXPECT_EQ(rowsPerDeflatePiece(100, 10, std::size_t{1} << 20), 100);
    EXPECT_EQ(rowsPerDeflatePiece(1, 5'000'000, std::size_t{1} << 20), 1);
    EXPECT_EQ(rowsPerDeflatePiece(10, 1000, 3000), 3);  // 4 pieces: 3, 3, 3, 1 rows
}

// The finer level goes to the pieces named, and only there.
TEST(DeflatePieces, FinerLevelDeflatesThePiecesNamed) {
    // 60 rows by 20 make three pieces, 0 to 2; the mixed stream below deflates only the middle one
    // at level 12.
    const std::vector<std::uint8_t> rows = rowsOf("runs", 301, 60);
    const std::vector<std::uint8_t> coarse = deflated(rows, 301, 20, {1});
    const std::vector<std::uint8_t> fine = deflated(rows, 301, 20, {12});
    const std::vector<std::uint8_t> mixed = deflated(rows, 301, 20, {1, 12, {1}});
    // Fatal, since the two strict bounds below can hold only if the levels differ in size on these
    // rows.
    ASSERT_LT(fine.size(), coarse.size());
    EXPECT_EQ(inflated(mixed, rows.size()), rows);
    // Strictly between the two: equal to coarse would mean that no piece got the finer level,
    // equal to fine that all did.
    EXPECT_LT(mixed.size(), coarse.size());
    EXPECT_GT(mixed.size(), fine.size());
    const std::vector<std::uint8_t> firstFine = deflated(rows, 301, 20, {1, 12, {0}});
    EXPECT_EQ(inflated(firstFine, rows.size()), rows);
    EXPECT_NE(firstFine, mixed);
    EXPECT_EQ(DeflateEffort({9, 10, {3, 7}}).levelOf(3), 10);
    EXPECT_EQ(DeflateEffort({9, 10, {3, 7}}).levelOf(7), 10);
    EXPECT_EQ(DeflateEffort({9, 10, {3, 7}}).levelOf(4), 9);
    EXPECT_EQ(DeflateEffort({9}).levelOf(3), 9);
}

// Ten pieces of 5 rows start at 0, 5, 10 and so on, so the fifth one throws. With two workers the
// exception may arise on another thread, where it would end the program if it were not carried
// back to the caller.
TEST(DeflatePieces, FailureToMakeRowsPassesOn) {
    for (const int workers : {1, 2}) {
        const test::RowBandWorkers bands(workers);
        EXPECT_THROW(deflateRowsInPieces(50, 10, 5, {7},
                                         [](int first, int, std::uint8_t*) {
                                             if (first == 20) {
                                                 throw std::runtime_error("no rows");
                                             }
                                         }),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace kamiro
