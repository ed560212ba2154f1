/*
 * Scans the poster once, run by run, giving each new colour the next index and adding up its
 * pixels.
 */
#include "vector/poster_colours.h"

#include "platform/errors.h"

namespace kamiro::vector {

PosterColours::PosterColours(const Bitmap& poster) {
    if (poster.pixelFormat() != PixelFormat::pf24bit) {
        throw EInvalidGraphicOperation("A vector poster is traced from a 24-bit picture");
    }
    for (int y = 0; y < poster.height(); ++y) {
        const std::uint8_t* row = poster.row(y);
        int x = 0;
        // Posters are runs of flat colour: one look-up per run.
        while (x < poster.width()) {
            const PixelColour c = pixelColour(row, x);
            int end = x + 1;
            while (end < poster.width() && pixelColour(row, end) == c) {
                ++end;
            }
            // The index is the size before the push, so the map and both lists stay in step; a
            // known colour keeps its index.
            const auto [at, added] = index_.try_emplace(c, static_cast<std::uint32_t>(size()));
            if (added) {
                colours_.push_back(c);
                areas_.push_back(0);
            }
            areas_[at->second] += static_cast<std::uint64_t>(end - x);
            x = end;
        }
    }
}

std::size_t PosterColours::indexOf(PixelColour colour) const {
    // Throws std::out_of_range for a colour the poster lacks, which includes any value with its
    // top byte set.
    return index_.at(colour);
}

}  // namespace kamiro::vector
