#pragma once
// Palette lookups: turn one colour (red, green, blue) into a palette index and hand back the
// colour of the chosen entry.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/palette.h"

namespace kamiro {

class ColorLookup {
  public:
    virtual ~ColorLookup() = default;
    ColorLookup(const ColorLookup&) = delete;
    ColorLookup& operator=(const ColorLookup&) = delete;

    // Number of entries mapped onto; every index returned is below it.
    int paletteSize() const { return paletteSize_; }

    virtual std::uint8_t mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                  std::uint8_t& outRed, std::uint8_t& outGreen,
                                  std::uint8_t& outBlue) = 0;

  protected:
    ColorLookup() = default;
    int paletteSize_ = 0;
};

// Nearest colour by sum of absolute channel differences, cached per 32×32×32 colour cell. The
// first colour to reach a cell decides the index of every later colour of that cell, so results
// depend on the order in which colours are asked for.
class FastColorLookup final : public ColorLookup {
  public:
    static constexpr int kCellCount = 32768;

    // No palette, or an empty one, gives paletteSize 0.
    explicit FastColorLookup(const LogicalPalette* palette);

    std::uint8_t mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          std::uint8_t& outRed, std::uint8_t& outGreen,
                          std::uint8_t& outBlue) override;

    // The index alone, for the driver's loop.
    std::uint8_t indexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        const int key = cellKey(red, green, blue);
        const std::int16_t known = (*cellIndex_)[key];
        return known >= 0 ? static_cast<std::uint8_t>(known) : search(key, red, green, blue);
    }

    static int cellKey(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return ((blue >> 3) << 10) + ((green >> 3) << 5) + (red >> 3);
    }
    // The cached index of a cell, -1 while none is known.
    int cellIndex(int key) const { return (*cellIndex_)[key]; }

  private:
    std::uint8_t search(int key, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    std::array<PaletteEntry, 256> entries_{};
    std::unique_ptr<std::array<std::int16_t, kCellCount>> cellIndex_;
};

// Index onto the 256-grey ramp: y = (77·r + 150·g + 29·b) >> 8.
class GrayScaleLookup final : public ColorLookup {
  public:
    explicit GrayScaleLookup(const LogicalPalette* palette = nullptr);
    std::uint8_t mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          std::uint8_t& outRed, std::uint8_t& outGreen,
                          std::uint8_t& outBlue) override;
    static std::uint8_t indexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return static_cast<std::uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
    }
};

// Black (0) or white (1); a weighted sum of exactly 127·256 is still black.
class MonochromeLookup final : public ColorLookup {
  public:
    explicit MonochromeLookup(const LogicalPalette* palette = nullptr);
    std::uint8_t mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          std::uint8_t& outRed, std::uint8_t& outGreen,
                          std::uint8_t& outBlue) override;
    static std::uint8_t indexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return (77 * red + 150 * green + 29 * blue) > 32512 ? 1 : 0;
    }
};

// Index onto the 216-colour web cube, channel level (c + 3) / 51.
class NetscapeColorLookup final : public ColorLookup {
  public:
    explicit NetscapeColorLookup(const LogicalPalette* palette = nullptr);
    std::uint8_t mapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          std::uint8_t& outRed, std::uint8_t& outGreen,
                          std::uint8_t& outBlue) override;
    static std::uint8_t indexOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return static_cast<std::uint8_t>(36 * level(red) + 6 * level(green) + level(blue));
    }
    static int level(std::uint8_t c) { return (c + 3) / 51; }
};

}  // namespace kamiro
