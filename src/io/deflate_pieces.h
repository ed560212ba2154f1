#pragma once
// One zlib stream made of pieces deflated independently, on as many cores as the row passes may
// use. Where the pieces end depends only on the rows' count and size, never on the number of
// cores, so the stream is the same byte for byte on any machine.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kamiro {

// The rows in each piece: the rows' bytes over pieceBytes, rounded up, is the number of pieces;
// each holds that share of the rows, rounded up (the last one the rest), at least one row.
int rowsPerDeflatePiece(int rowCount, std::size_t rowBytes, std::size_t pieceBytes);

// The zlib stream of rowCount rows of rowBytes bytes at libdeflate's level. makeRows(first, end,
// out) fills out with rows [first, end); it is called once for each piece, on any thread, pieces
// possibly at the same time. An exception from it, or a failing deflate, passes on.
std::vector<std::uint8_t> deflateRowsInPieces(
    int rowCount, std::size_t rowBytes, int rowsPerPiece, int level,
    const std::function<void(int first, int end, std::uint8_t* out)>& makeRows);

}  // namespace kamiro
