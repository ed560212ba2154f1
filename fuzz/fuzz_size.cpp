// The planner's header readers fed with arbitrary bytes: a size or none, nothing else.

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/picture_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kamiro::Bytes bytes(data, size);
    if (const kamiro::PictureFormat* format = kamiro::formatByContent(bytes)) {
        // The head alone, as the planner has it, and the file through random access.
        const kamiro::MemorySource file(bytes);
        const auto picture =
            kamiro::statedSize(*format, file, bytes.first(std::min<std::size_t>(size, 4096)));
        if (picture && (picture->width <= 0 || picture->height <= 0)) {
            __builtin_trap();
        }
    }
    return 0;
}
