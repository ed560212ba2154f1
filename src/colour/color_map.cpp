/*
 * Keeps a bounded list of colours as packed red, green, blue bytes, loaded whole from a colour
 * table or palette, or grown one colour at a time. The number in use is tracked apart from the
 * number allocated, and a usage-order flag decides from which end a search runs. Loading starts
 * from a reset, so nothing of the former contents or flag remains.
 */
#include "color_map.h"

#include <algorithm>

#include "platform/errors.h"

namespace kamiro {

RgbValue ColorMap::color(int i) const {
    const std::uint8_t* e = entry(i);
    return rgb(e[0], e[1], e[2]);
}

void ColorMap::reset() {
    colors_ = {};
    count_ = 0;
    capacity_ = 0;
    usageOrdered_ = false;
}

void ColorMap::ensureCapacity(int count) {
    if (count < capacity_) {
        return;
    }
    // Room grows in steps of 32 after the first 16: 17 gives 32 and 33 gives 64. The cap means a
    // count above kMaxEntries would get too little room, so callers limit it first.
    capacity_ = count <= 16 ? 16 : std::min((count + 31) / 32 * 32, kMaxEntries);
    colors_.resize(static_cast<std::size_t>(capacity_) * 3);
}

void ColorMap::loadFromColorTable(const ColorTable& table, int count) {
    reset();
    count = std::min(count, kMaxEntries);
    // The reset has already happened, so a zero or negative count leaves an empty map.
    if (count <= 0) {
        return;
    }
    ensureCapacity(count);
    for (int i = 0; i < count; ++i) {
        colors_[3 * i] = table[i].red;
        colors_[3 * i + 1] = table[i].green;
        colors_[3 * i + 2] = table[i].blue;
    }
    count_ = count;
}

void ColorMap::loadFromPalette(const LogicalPalette* palette) {
    reset();
    if (palette == nullptr || palette->empty()) {
        return;
    }
    const int count = std::min(palette->entryCount(), kMaxEntries);
    ensureCapacity(count);
    for (int i = 0; i < count; ++i) {
        const PaletteEntry& e = palette->entry(i);
        colors_[3 * i] = e.red;
        colors_[3 * i + 1] = e.green;
        colors_[3 * i + 2] = e.blue;
    }
    count_ = count;
}

int ColorMap::appendColor(RgbValue color) {
    // Checked before anything changes, so a full map is left as it was when this throws.
    if (count_ >= kMaxEntries) {
        throw EIndexedImageError(messages::kColorTableOverflow);
    }
    if (count_ >= capacity_) {
        ensureCapacity(count_ + 1);
    }
    colors_[3 * count_] = redOf(color);
    colors_[3 * count_ + 1] = greenOf(color);
    colors_[3 * count_ + 2] = blueOf(color);
    // The new colour goes to the end whatever its use, so the list no longer counts as
    // usage-ordered. Duplicates are not looked for.
    usageOrdered_ = false;
    return count_++;
}

int ColorMap::findColor(RgbValue color) const {
    // The direction decides which duplicate is found: with one colour at 2 and 7, a usage-ordered
    // map answers 2 and any other answers 7.
    if (usageOrdered_) {
        for (int i = 0; i < count_; ++i) {
            if (this->color(i) == color) {
                return i;
            }
        }
        return -1;
    }
    for (int i = count_ - 1; i >= 0; --i) {
        if (this->color(i) == color) {
            return i;
        }
    }
    return -1;
}

std::optional<LogicalPalette> ColorMap::makePalette() const {
    // An empty map yields no palette rather than one without entries.
    if (count_ == 0) {
        return std::nullopt;
    }
    // The Windows palette entry flag that asks for a slot of its own instead of a match to an
    // existing system colour.
    constexpr std::uint8_t kNoCollapse = 4;
    std::vector<PaletteEntry> entries;
    entries.reserve(static_cast<std::size_t>(count_));
    for (int i = 0; i < count_; ++i) {
        const std::uint8_t* e = entry(i);
        entries.push_back({e[0], e[1], e[2], kNoCollapse});
    }
    return LogicalPalette(std::move(entries));
}

}  // namespace kamiro
