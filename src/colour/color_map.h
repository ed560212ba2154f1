#pragma once
// A frame's colour table: up to 256 entries of red, green, blue in index order, grown in steps
// rather than one entry at a time.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/palette.h"

namespace kamiro {

class ColorMap {
  public:
    static constexpr int kMaxEntries = 256;

    int entryCount() const { return count_; }
    int entryCapacity() const { return capacity_; }
    // Red, green, blue of entry i.
    const std::uint8_t* entry(int i) const { return colors_.data() + 3 * i; }
    RgbValue color(int i) const;

    // Empties the table and releases its storage.
    void reset();
    // The first count slots of a colour table (blue, green, red order), at most 256.
    void loadFromColorTable(const ColorTable& table, int count);
    // Up to 256 entries of the palette; none or an empty one leaves the table empty.
    void loadFromPalette(const LogicalPalette* palette);
    // Room for count entries: 16 at least, then multiples of 32, never above 256.
    void ensureCapacity(int count);
    // Appends and returns the new index; a full table raises "Color table overflow".
    int appendColor(RgbValue color);
    // The lowest matching index when the table is usage-ordered, otherwise the highest; -1 for
    // none.
    int findColor(RgbValue color) const;
    // None for an empty table.
    std::optional<LogicalPalette> makePalette() const;

    // Set by a usage-ordering optimisation of the table (not part of this program's road).
    bool usageOrdered() const { return usageOrdered_; }
    void setUsageOrdered(bool on) { usageOrdered_ = on; }

  private:
    std::vector<std::uint8_t> colors_;
    int count_ = 0;
    int capacity_ = 0;
    bool usageOrdered_ = false;
};

}  // namespace kamiro
