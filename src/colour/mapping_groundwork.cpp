/*
 * Runs the caller's palette search and the preparation for the mapping as two bands, and returns
 * once both are done. The index block and the first-colour table get their full size before the
 * split, so the second band only fills them in place.
 */
#include "mapping_groundwork.h"

#include "banded_mapping.h"
#include "color_lookup.h"
#include "platform/page_warmer.h"
#include "platform/row_bands.h"

namespace kamiro {

MappingGroundwork layGroundworkBeside(const Bitmap& source,
                                      const std::function<void()>& findPalette) {
    // Made here, on the calling thread: the helper allocates nothing.
    MappingGroundwork groundwork{
        Bitmap::unfilled(source.width(), source.height(), PixelFormat::pf8bit),
        std::vector<std::uint32_t>(FastColorLookup::kCellCount, kUnseenCell)};
    const auto lay = [&] {
        faultInPages(groundwork.indexBlock.pixels(), groundwork.indexBlock.byteSize());
        findFirstColoursInWalkOrder(source, groundwork.firstColours, 1);
    };
    // With one worker nothing would overlap, so the pages are not touched ahead here.
    if (rowBandWorkers() < 2) {
        findPalette();
        findFirstColoursInWalkOrder(source, groundwork.firstColours, 1);
        return groundwork;
    }
    forEachBand(2, [&](int k) {
        if (k == 0) {
            findPalette();
        } else {
            lay();
        }
    });
    return groundwork;
}

}  // namespace kamiro
