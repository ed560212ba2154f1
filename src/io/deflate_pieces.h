#pragma once
// One zlib stream made of pieces deflated independently, on as many cores as the row passes may
// use. Where the pieces end depends only on the rows' count and size, never on the number of
// cores, so the stream is the same byte for byte on any machine.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "io/poster_deflate.h"

namespace kamiro {

// The rows in each piece: the rows' bytes over pieceBytes, rounded up, is the number of pieces;
// each holds that share of the rows, rounded up (the last one the rest), at least one row.
int rowsPerDeflatePiece(int rowCount, std::size_t rowBytes, std::size_t pieceBytes);

// How hard each piece is deflated: libdeflate's level, and finerLevel for the pieces numbered in
// finerPieces. A share of the pieces at a slower level spends a time budget that lies between two
// whole levels.
struct DeflateEffort {
    int level = 6;
    int finerLevel = 0;
    std::vector<int> finerPieces{};
    // With these the pieces go to the poster encoder instead, each also reading the 32 KiB of
    // rows before it, and level only names the effort in the zlib header. Their row distance is
    // the rows' own size, whatever rowBytes says here.
    std::optional<PosterDeflateOptions> poster{};

    int levelOf(int piece) const {
        return std::find(finerPieces.begin(), finerPieces.end(), piece) != finerPieces.end()
                   ? finerLevel
                   : level;
    }
};

// The pieces, from the busiest down, that hold at least percent of the work counted in all the
// rows (work[y] for row y), where piece k holds rows [k * rowsPerPiece, (k + 1) * rowsPerPiece).
std::vector<int> busiestPieces(const std::vector<std::uint32_t>& work, int rowsPerPiece,
                               int percent);

// The zlib stream of rowCount rows of rowBytes bytes at the effort's levels. makeRows(first, end,
// out) fills out with rows [first, end); it is called once for each piece (with the rows before
// it that the poster encoder reads), on any thread, pieces possibly at the same time. An
// exception from it, or a failing deflate, passes on.
std::vector<std::uint8_t> deflateRowsInPieces(
    int rowCount, std::size_t rowBytes, int rowsPerPiece, const DeflateEffort& effort,
    const std::function<void(int first, int end, std::uint8_t* out)>& makeRows);

}  // namespace kamiro
