#pragma once
// The framing both PNG writers share: the signature, chunks with their length and CRC, the header;
// and the signature test of the readers.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "io/byte_sink.h"

namespace kamiro {

inline constexpr std::array<std::uint8_t, 8> kPngSignature{137, 80, 78, 71, 13, 10, 26, 10};

inline bool startsWithPngSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kPngSignature.size() &&
           std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

// Length, type, data and the CRC of type and data.
void writePngChunk(ByteSink& sink, const char (&type)[5], std::span<const std::uint8_t> data);

// A zlib stream as IDAT chunks of at most 1 MiB each.
void writeIdatChunks(ByteSink& sink, std::span<const std::uint8_t> stream);

// IHDR; compression, filter and interlace methods stay 0.
void writePngHeader(ByteSink& sink, int width, int height, int bitDepth, int colourType);

}  // namespace kamiro
