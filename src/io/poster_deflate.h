#pragma once
// A deflate encoder for posters' rows: long runs of one value and rows much like the one above.
// General deflaters either search long match chains through those runs or parse them greedily;
// this one looks first at the distances such rows repeat at (the byte or pixel before, the row
// above and its neighbours), searches a short hash chain beside them, and chooses its matches by
// the cheapest path through the bytes under the code lengths of an earlier pass.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kamiro {

struct PosterDeflateOptions {
    std::size_t rowBytes = 0;  // the distance to the byte above; 0 when the bytes are not rows
    std::size_t pixelBytes = 1;
    int chainDepth = 8;  // earlier strings looked at beyond the row distances
    int passes = 2;      // parses, each under the code lengths of the one before
};

// bytes as raw deflate blocks appended to out. With last the final block is marked so; otherwise
// the blocks end with an empty stored block, on a byte boundary, so that another stream's blocks
// can follow them. history bytes before bytes may be matched against (at most 32 KiB are used).
void posterDeflate(std::span<const std::uint8_t> history, std::span<const std::uint8_t> bytes,
                   const PosterDeflateOptions& options, bool last, std::vector<std::uint8_t>& out);

}  // namespace kamiro
