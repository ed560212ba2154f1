#pragma once
// The picture data of a PNG file: one zlib stream of the filtered rows, cut into IDAT chunks of
// exactly 65,535 bytes but the last. Deflate runs on a second thread while the calling thread
// filters the next rows and writes (with their CRC) the chunks deflate has finished, so both
// cores work on one file. zlib sees the same calls as on one thread (one row at a time, the same
// output buffer size), so the stream is the same byte for byte.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kamiro {

// makeRow(y, out) fills out (rowBytes bytes) with filtered row y, for y = 0 .. rowCount - 1 in
// order; writeChunk receives the chunk payloads in order. Both are called on the calling thread.
// An exception from either, or a failing deflate, ends the stream and passes on.
void deflateRowsIntoChunks(int rowCount, std::size_t rowBytes,
                           const std::function<void(int y, std::uint8_t* out)>& makeRow,
                           const std::function<void(std::span<const std::uint8_t>)>& writeChunk);

}  // namespace kamiro
