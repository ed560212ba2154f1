/*
 * Frames PNG data for a ByteSink: the header writer and the IDAT splitter both pass their bytes to
 * one chunk writer, which adds length and CRC.
 */
#include "io/png_chunks.h"

#include <zlib.h>

#include <cstring>

#include "io/byte_order.h"

namespace kamiro {

void writePngChunk(ByteSink& sink, const char (&type)[5], std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 8> head{};
    putBe32(head.data(), static_cast<std::uint32_t>(data.size()));
    std::memcpy(head.data() + 4, type, 4);
    uLong crc = crc32(0L, head.data() + 4, 4);
    // An empty span may hold a null pointer, for which crc32 returns its starting value, losing
    // the CRC of the type.
    if (!data.empty()) {
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    }
    std::array<std::uint8_t, 4> tail{};
    putBe32(tail.data(), static_cast<std::uint32_t>(crc));
    sink.write(head);
    sink.write(data);
    sink.write(tail);
}

void writePngHeader(ByteSink& sink, int width, int height, int bitDepth, int colourType) {
    // Bytes 10 to 12 are not assigned below, so they rely on this zero fill.
    std::array<std::uint8_t, 13> ihdr{};
    putBe32(ihdr.data(), static_cast<std::uint32_t>(width));
    putBe32(ihdr.data() + 4, static_cast<std::uint32_t>(height));
    ihdr[8] = static_cast<std::uint8_t>(bitDepth);
    ihdr[9] = static_cast<std::uint8_t>(colourType);
    writePngChunk(sink, "IHDR", ihdr);
}

void writeIdatChunks(ByteSink& sink, std::span<const std::uint8_t> stream) {
    constexpr std::size_t kMaxIdatBytes = std::size_t{1} << 20;
    // A stream of 2.5 MiB becomes chunks of 1, 1 and 0.5 MiB; an empty one writes no chunk.
    for (std::size_t at = 0; at < stream.size(); at += kMaxIdatBytes) {
        writePngChunk(sink, "IDAT",
                      stream.subspan(at, std::min(kMaxIdatBytes, stream.size() - at)));
    }
}

}  // namespace kamiro
