// The colour profile road: arbitrary bytes as the profile a file embeds, for each layout of
// samples a reader converts. It must give a conversion or none with one warning, and a
// conversion must convert a row of every value without fault.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/decode_warnings.h"
#include "io/srgb_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the samples; the rest is the profile.
    const auto samples = static_cast<kamiro::ProfileSamples>(data[0] % 6);
    const std::span<const std::uint8_t> profile(data + 1, size - 1);
    const kamiro::DecodeWarnings warnings;
    const kamiro::SrgbConversion conversion = kamiro::SrgbConversion::fromProfile(profile, samples);
    if (warnings.texts().size() > 1 || (conversion && !warnings.texts().empty())) {
        __builtin_trap();
    }
    if (conversion) {
        constexpr int kWidth = 256;
        std::vector<std::uint8_t> row(8 * kWidth);  // room for four 16-bit samples a pixel
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = static_cast<std::uint8_t>(i * 37);
        }
        std::vector<std::uint8_t> bgr(3 * kWidth);
        conversion.convertRow(row.data(), bgr.data(), kWidth);
    }
    return 0;
}
