// The reader of swatch exchange files fed with arbitrary bytes: colours within the limit, or a
// reason.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "io/palette_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto colours = kamiro::swatchExchangeColours(std::span(data, size));
        if (colours.empty() || colours.size() > kamiro::kMaxPaletteColours) {
            __builtin_trap();
        }
    } catch (const kamiro::PaletteFormatError&) {
        // A clear refusal is the expected answer to a broken file.
    }
    return 0;
}
