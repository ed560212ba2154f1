#pragma once
// One decoder fed with arbitrary bytes: it must give a picture or a clear error, nothing else.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "io/decoders.h"
#include "io/picture_reader.h"

namespace kamiro::fuzz {

inline void decode(const std::uint8_t* data, std::size_t size, const std::string& name) {
    try {
        const Bitmap picture = loadPictureInThisProcess(std::span(data, size), name);
        if (picture.pixelFormat() != PixelFormat::pf24bit) {
            __builtin_trap();
        }
    } catch (const Error&) {
        // A clear refusal is the expected answer to a broken file.
    }
}

}  // namespace kamiro::fuzz
