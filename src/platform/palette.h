#pragma once
// Logical palettes: an ordered list of 1 to 256 colours; an entry's index is its position.

#include <cstdint>
#include <span>
#include <vector>

namespace kamiro {

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

class LogicalPalette {
  public:
    static constexpr int kMaxEntries = 256;

    LogicalPalette() = default;
    // Entries past the 256th are dropped: no reader takes more.
    explicit LogicalPalette(std::vector<PaletteEntry> entries);

    int entryCount() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    std::span<const PaletteEntry> entries() const { return entries_; }
    const PaletteEntry& entry(int index) const {
        return entries_.at(static_cast<std::size_t>(index));
    }

  private:
    std::vector<PaletteEntry> entries_;
};

}  // namespace kamiro
