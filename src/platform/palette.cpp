/*
 * Builds a logical palette from a list, cutting it at 256 entries.
 */
#include "palette.h"

namespace kamiro {

LogicalPalette::LogicalPalette(std::vector<PaletteEntry> entries) : entries_(std::move(entries)) {
    if (entries_.size() > kMaxEntries) {
        entries_.resize(kMaxEntries);
    }
}

}  // namespace kamiro
