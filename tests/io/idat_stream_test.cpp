#include "io/idat_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "io_test_support.h"

namespace kamiro {
namespace {

// Rows of a repeating but not trivial pattern, so deflate has matches to find across rows.
std::uint8_t byteAt(int y, std::size_t i) {
    return static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(y) * 13) % 251 ^
                                     ((i / 97) & 0x0F));
}

std::vector<std::uint8_t> oneCallStream(int rows, std::size_t rowBytes) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < rows; ++y) {
        for (std::size_t i = 0; i < rowBytes; ++i) {
            raw.push_back(byteAt(y, i));
        }
    }
    return test::deflatedInOneCall(std::move(raw));
}

// The rows are asked for in order and the chunks join to the stream of one deflate call, all but
// the last exactly 65,535 bytes: one row, rows wider than a block, and many blocks in turn (more
// than are in flight, so blocks and chunk buffers are used again).
TEST(IdatStream, ChunksJoinToTheSameStreamAsOneDeflateCall) {
    struct Shape {
        int rows;
        std::size_t rowBytes;
    };
    for (const Shape shape : {Shape{1, 4}, Shape{1, 700001}, Shape{3, 400000}, Shape{2000, 1201},
                              Shape{5000, 301}, Shape{64, 4}}) {
        SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.rowBytes);
        int nextRow = 0;
        std::vector<std::vector<std::uint8_t>> chunks;
        deflateRowsIntoChunks(
            shape.rows, shape.rowBytes,
            [&](int y, std::uint8_t* out) {
                EXPECT_EQ(y, nextRow++);
                for (std::size_t i = 0; i < shape.rowBytes; ++i) {
                    out[i] = byteAt(y, i);
                }
            },
            [&](std::span<const std::uint8_t> c) { chunks.emplace_back(c.begin(), c.end()); });
        EXPECT_EQ(nextRow, shape.rows);
        std::vector<std::uint8_t> stream;
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            if (k + 1 < chunks.size()) {
                EXPECT_EQ(chunks[k].size(), 65535u) << k;
            }
            EXPECT_FALSE(chunks[k].empty()) << k;
            stream.insert(stream.end(), chunks[k].begin(), chunks[k].end());
        }
        EXPECT_EQ(stream, oneCallStream(shape.rows, shape.rowBytes));
    }
}

// A failure on either side ends the stream and passes on; the deflate thread does not outlive
// the call (a hang here would be the thread waiting for rows that never come).
TEST(IdatStream, FailureOfTheRowMakerOrTheChunkWriterPassesOn) {
    const auto rows = [](int failAt) {
        return [failAt](int y, std::uint8_t* out) {
            if (y == failAt) {
                throw std::runtime_error("row");
            }
            std::fill(out, out + 3001, static_cast<std::uint8_t>(y * 31));
        };
    };
    const auto ignore = [](std::span<const std::uint8_t>) {};
    EXPECT_THROW(deflateRowsIntoChunks(3000, 3001, rows(0), ignore), std::runtime_error);
    EXPECT_THROW(deflateRowsIntoChunks(3000, 3001, rows(2500), ignore), std::runtime_error);

    std::mt19937 random(5);
    const auto noise = [&random](int, std::uint8_t* out) {
        for (int i = 0; i < 3001; ++i) {
            out[i] = static_cast<std::uint8_t>(random());
        }
    };
    int written = 0;
    const auto failSecond = [&written](std::span<const std::uint8_t>) {
        if (++written == 2) {
            throw std::runtime_error("disk full");
        }
    };
    EXPECT_THROW(deflateRowsIntoChunks(3000, 3001, noise, failSecond), std::runtime_error);
    EXPECT_EQ(written, 2);
}

}  // namespace
}  // namespace kamiro
