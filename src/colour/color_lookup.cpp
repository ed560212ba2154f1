/*
 * Turns colours into palette indices in four ways. The nearest-colour lookup keeps a copy of its
 * palette and a cache of cells: the constructor fills the cells that hold palette colours, and the
 * first query of another cell runs a full search whose answer stays. The grey, black-and-white and
 * web-cube lookups ignore the palette they are given and compute index and output colour by
 * arithmetic alone.
 */
#include "color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace kamiro {

FastColorLookup::FastColorLookup(const LogicalPalette* palette)
    : cellIndex_(std::make_unique<std::array<std::int16_t, kCellCount>>()) {
    if (palette != nullptr) {
        const auto entries = palette->entries();
        // Entries past the 256th are dropped, so that an index fits in a byte.
        paletteSize_ = static_cast<int>(std::min<std::size_t>(entries.size(), entries_.size()));
        std::copy_n(entries.begin(), paletteSize_, entries_.begin());
    }
    cellIndex_->fill(-1);
    // A cell holding palette colours answers with the lowest of them, without a search.
    for (int a = 0; a < paletteSize_; ++a) {
        const PaletteEntry& e = entries_[a];
        std::int16_t& cell = (*cellIndex_)[cellKey(e.red, e.green, e.blue)];
        // Only the first entry of a cell claims it: reds 8 and 15 with equal green and blue share
        // a cell, so asking for the later entry's exact colour returns the earlier one.
        if (cell < 0) {
            cell = static_cast<std::int16_t>(a);
        }
    }
}

std::uint8_t FastColorLookup::search(int key, std::uint8_t red, std::uint8_t green,
                                     std::uint8_t blue) {
    // Larger than the greatest possible distance, 3 · 255 = 765, so the first entry is always
    // taken. With no entries the loop is skipped and index 0 is cached and returned.
    int best = 0x30000;
    int bestIndex = 0;
    for (int a = 0; a < paletteSize_; ++a) {
        const PaletteEntry& e = entries_[a];
        const int distance =
            std::abs(e.red - red) + std::abs(e.green - green) + std::abs(e.blue - blue);
        // Strictly smaller: among equally near entries the lowest index wins.
        if (distance < best) {
            best = distance;
            bestIndex = a;
        }
    }
    (*cellIndex_)[key] = static_cast<std::int16_t>(bestIndex);
    // The cell was written just before, so a search changes the lookup; threads sharing it need
    // the cells they use resolved beforehand.
    return static_cast<std::uint8_t>(bestIndex);
}

std::uint8_t FastColorLookup::mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                       std::uint8_t& outRed, std::uint8_t& outGreen,
                                       std::uint8_t& outBlue) {
    const std::uint8_t index = indexOf(red, green, blue);
    outRed = entries_[index].red;
    outGreen = entries_[index].green;
    outBlue = entries_[index].blue;
    return index;
}

GrayScaleLookup::GrayScaleLookup(const LogicalPalette*) {
    paletteSize_ = 256;
}

std::uint8_t GrayScaleLookup::mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                       std::uint8_t& outRed, std::uint8_t& outGreen,
                                       std::uint8_t& outBlue) {
    const std::uint8_t y = indexOf(red, green, blue);
    // The weights sum to 256, so a grey keeps its value: 255 gives 65280 >> 8 = 255.
    outRed = outGreen = outBlue = y;
    return y;
}

MonochromeLookup::MonochromeLookup(const LogicalPalette*) {
    paletteSize_ = 2;
}

std::uint8_t MonochromeLookup::mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                        std::uint8_t& outRed, std::uint8_t& outGreen,
                                        std::uint8_t& outBlue) {
    // A grey of 127 gives 32512 and stays black; 128 gives 32768 and turns white.
    const std::uint8_t index = indexOf(red, green, blue);
    outRed = outGreen = outBlue = index ? 255 : 0;
    return index;
}

NetscapeColorLookup::NetscapeColorLookup(const LogicalPalette*) {
    paletteSize_ = 216;
}

std::uint8_t NetscapeColorLookup::mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                           std::uint8_t& outRed, std::uint8_t& outGreen,
                                           std::uint8_t& outBlue) {
    // Levels run from 0 to 5 and change late: 47 gives 0, 48 gives 1 and only 252 upwards gives 5.
    // Times 51 they span 0..255.
    outRed = static_cast<std::uint8_t>(51 * level(red));
    outGreen = static_cast<std::uint8_t>(51 * level(green));
    outBlue = static_cast<std::uint8_t>(51 * level(blue));
    return indexOf(red, green, blue);
}

}  // namespace kamiro
