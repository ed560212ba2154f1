/*
 * Builds the fixed palettes as lists of entries with a zero fourth field. The system colours come
 * from one shared table, which systemPalette copies whole and screenHalftonePalette splits around
 * the web cube. Entry order matters as much as the colours, because a reduced picture stores
 * indices into these lists.
 */
#include "palettes.h"

#include <vector>

namespace kamiro {

namespace {

// level must lie in 0 to 255; the cast would wrap anything larger.
PaletteEntry grey(int level) {
    const auto v = static_cast<std::uint8_t>(level);
    return {v, v, v, 0};
}

}  // namespace

const std::array<PaletteEntry, 20>& systemColors() {
    // Nobody draws with these on our platforms; they only have to be a stable table of 20.
    static const std::array<PaletteEntry, 20> colors{{
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
        {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    }};
    // The table is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    return colors;
}

LogicalPalette fourGreyPalette() {
    return LogicalPalette({grey(0), grey(128), grey(192), grey(255)});
}

LogicalPalette blackWhitePalette() {
    return LogicalPalette({grey(0), grey(255)});
}

LogicalPalette greyRampPalette() {
    std::vector<PaletteEntry> entries;
    entries.reserve(256);
    for (int i = 0; i < 256; ++i) {
        entries.push_back(grey(i));
    }
    return LogicalPalette(std::move(entries));
}

LogicalPalette webCubePalette() {
    std::vector<PaletteEntry> entries;
    entries.reserve(216);
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Six levels 51 apart span 0 to 255 exactly. For r = 1, g = 2, b = 3 this is entry
                // 51, with the colour (51, 102, 153).
                entries.push_back({static_cast<std::uint8_t>(51 * r),
                                   static_cast<std::uint8_t>(51 * g),
                                   static_cast<std::uint8_t>(51 * b), 0});
            }
        }
    }
    return LogicalPalette(std::move(entries));
}

LogicalPalette systemPalette() {
    const auto& sys = systemColors();
    return LogicalPalette(std::vector<PaletteEntry>(sys.begin(), sys.end()));
}

LogicalPalette screenHalftonePalette() {
    const auto& sys = systemColors();
    // The 256 places are filled in order: 0–9 system, 10–225 cube, 226–245 greys, 246–255 system.
    // A change to one part's length shifts all that follow.
    std::vector<PaletteEntry> entries(sys.begin(), sys.begin() + 10);
    const LogicalPalette cube = webCubePalette();
    entries.insert(entries.end(), cube.entries().begin(), cube.entries().end());
    // Twenty extra greys fill the gaps of the cube's grey axis.
    for (int i = 1; i <= 20; ++i) {
        // Runs from 12 to 240, leaving out black and white, which the cube already has; 204 (i =
        // 17) repeats a cube grey.
        entries.push_back(grey(i * 12));
    }
    entries.insert(entries.end(), sys.begin() + 10, sys.end());
    return LogicalPalette(std::move(entries));
}

}  // namespace kamiro
