// Adobe swatch exchange files: "ASEF", a version, a block count, then blocks of a 16-bit type
// and a 32-bit length (all big-endian). A colour block holds a UTF-16 name, a colour model and
// its channels as 32-bit floats; group blocks are passed over. Lab swatches are D50, as the
// format has them, and are turned into sRGB through Little CMS.

#include <lcms2.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "palette_file.h"
#include "palette_text.h"

namespace kamiro {

namespace {

// Turns the bytes of a swatch file into a list of named sRGB colours. swatchExchangeColours walks
// the blocks by their stated lengths and gives each colour block its own bounded BlockReader.
// nameOf and then colourOf consume that one reader, so they must run in this order. A truncated
// block or an unusable swatch throws PaletteFormatError, which drops the colours gathered so far
// as well.
constexpr std::uint16_t kColourBlock = 0x0001;

// The bytes of one block, read from the front; a read past its end is a truncated block.
class BlockReader {
  public:
    // Block 0 stands for the file header and real blocks count from 1; the number serves only the
    // error messages.
    BlockReader(std::span<const std::uint8_t> bytes, std::size_t block)
        : bytes_(bytes), block_(block) {}

    std::span<const std::uint8_t> take(std::size_t count) {
        // Compared before the view moves, so a failed read consumes nothing.
        if (count > bytes_.size()) {
            throw PaletteFormatError(block_ == 0
                                         ? "its header is truncated"
                                         : "block " + std::to_string(block_) + " is truncated");
        }
        const auto part = bytes_.first(count);
        bytes_ = bytes_.subspan(count);
        return part;
    }
    std::uint16_t u16() {
        const auto b = take(2);
        return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    }
    std::uint32_t u32() {
        const auto b = take(4);
        // Widened before shifting: as an int, a first byte of 0x80 or more would be shifted into
        // the sign bit.
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
               b[3];
    }
    // Reinterprets the bits rather than converting the number: 3F 80 00 00 gives 1.0. NaN and
    // infinities pass through here and are refused by channel.
    float f32() { return std::bit_cast<float>(u32()); }
    std::size_t block() const { return block_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t block_;
};

// Expects a code point of at most 0x10FFFF that is not a surrogate, which nameOf ensures. 0x20AC
// takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The block's name: a count of UTF-16 units with its closing zero, then the units.
std::string nameOf(BlockReader& reader) {
    const std::size_t units = reader.u16();
    std::string name;
    const auto refuse = [&reader]() {
        return PaletteFormatError("the name in block " + std::to_string(reader.block()) +
                                  " is not UTF-16 text");
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t code = reader.u16();
        // A low surrogate here has no high one before it, since a proper pair is consumed whole
        // below.
        if (code >= 0xDC00 && code <= 0xDFFF) {
            throw refuse();
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            // The increment counts the pair's second unit. If the name ends after the high
            // surrogate, low becomes 0 and is refused, and no bytes of the colour model are read
            // as text.
            const std::uint32_t low = ++i < units ? reader.u16() : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                throw refuse();
            }
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        // Only a zero in the last place is dropped. One earlier in the name is kept as a
        // character, and a name without a closing zero is taken whole.
        if (code == 0 && i + 1 == units) {
            break;
        }
        appendUtf8(name, code);
    }
    return name;
}

// A channel of the swatch within [low, high], refused otherwise (NaN included).
double channel(BlockReader& reader, double low, double high) {
    const double value = reader.f32();
    // Written as a negation because comparisons with NaN are false; testing for value < low or
    // value > high would let it through.
    if (!(value >= low && value <= high)) {
        throw PaletteFormatError("block " + std::to_string(reader.block()) + ": bad number " +
                                 std::to_string(value));
    }
    return value;
}

// Rounds to the nearest step, so 0.5 gives 127.5 and then 128.
std::uint8_t byteOf(double unit) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255));
}

// Lab (D50) to 8-bit sRGB, by Little CMS.
class LabToSrgb {
  public:
    LabToSrgb() {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (lab != nullptr && srgb != nullptr) {
            transform_ = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        }
        // The transform does not need the profiles once it is made, so both are closed here. This
        // comes before the throw below, as the destructor does not run for a constructor that
        // throws.
        if (lab != nullptr) {
            cmsCloseProfile(lab);
        }
        if (srgb != nullptr) {
            cmsCloseProfile(srgb);
        }
        if (transform_ == nullptr) {
            throw PaletteFormatError("its Lab colours cannot be converted");
        }
    }
    ~LabToSrgb() { cmsDeleteTransform(transform_); }
    // The transform has one owner; a copy would delete it a second time.
    LabToSrgb(const LabToSrgb&) = delete;
    LabToSrgb& operator=(const LabToSrgb&) = delete;

    RgbValue operator()(double l, double a, double b) const {
        const cmsCIELab lab{l, a, b};
        std::uint8_t out[3] = {};
        cmsDoTransform(transform_, &lab, out, 1);
        return rgb(out[0], out[1], out[2]);
    }

  private:
    cmsHTRANSFORM transform_ = nullptr;
};

// Reads the four-byte model, whose padding spaces count in the comparison, then as many channels
// as that model has. Bytes after the channels stay unread.
RgbValue colourOf(BlockReader& reader, const std::string& name,
                  std::optional<LabToSrgb>& labToSrgb) {
    const auto model = reader.take(4);
    const std::string m(model.begin(), model.end());
    if (m == "RGB ") {
        const double r = channel(reader, 0, 1);
        const double g = channel(reader, 0, 1);
        const double b = channel(reader, 0, 1);
        return rgb(byteOf(r), byteOf(g), byteOf(b));
    }
    if (m == "Gray") {
        const std::uint8_t grey = byteOf(channel(reader, 0, 1));
        return rgb(grey, grey, grey);
    }
    if (m == "LAB ") {
        // Lightness is stored as a fraction of 100.
        const double l = channel(reader, 0, 1) * 100;
        const double a = channel(reader, -128, 128);
        const double b = channel(reader, -128, 128);
        // Built at the first Lab swatch and kept by the caller for later ones, so a file without
        // Lab colours never creates a transform.
        if (!labToSrgb) {
            labToSrgb.emplace();
        }
        return (*labToSrgb)(l, a, b);
    }
    const std::string shown =
        name.empty() ? "in block " + std::to_string(reader.block()) : "\"" + name + "\"";
    if (m == "CMYK") {
        throw PaletteFormatError("the swatch " + shown +
                                 " is CMYK; only RGB, Lab and Gray swatches can be used");
    }
    throw PaletteFormatError("the swatch " + shown + " has an unknown colour model");
}

}  // namespace

bool looksLikeSwatchExchange(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "ASEF", 4) == 0;
}

std::vector<PaletteFileColour> swatchExchangeColours(std::span<const std::uint8_t> bytes) {
    BlockReader header(bytes, 0);
    // Tested before any read, so fewer than four bytes are reported as another kind of file and
    // not as a truncated header.
    if (!looksLikeSwatchExchange(bytes)) {
        throw PaletteFormatError("it is not a swatch exchange file");
    }
    header.take(4);
    header.u32();  // the version
    const std::uint32_t blocks = header.u32();
    // The three reads above took 4 + 4 + 4 bytes, so at least 12 are present.
    std::span<const std::uint8_t> rest = bytes.subspan(12);
    std::vector<PaletteFileColour> colours;
    std::optional<LabToSrgb> labToSrgb;
    // A count above the blocks present ends in a truncation error at the next read; bytes after
    // the last counted block are ignored.
    for (std::uint32_t k = 1; k <= blocks; ++k) {
        BlockReader frame(rest, k);
        const std::uint16_t type = frame.u16();
        const std::uint32_t length = frame.u32();
        BlockReader body(rest.subspan(6), k);
        body.take(length);  // a block longer than what is left is truncated
        if (type == kColourBlock) {
            // Limited to this block's body, so a name or channel running past the stated length
            // throws and does not read into the next block.
            BlockReader reader(rest.subspan(6, length), k);
            const std::string name = nameOf(reader);
            const RgbValue color = colourOf(reader, name, labToSrgb);
            palette_text::addColour(colours, color, name);
        }
        // Moves by the stated length, not by what the reader consumed, which also skips unread
        // bytes and other block types. A length of 34 advances 40 bytes.
        rest = rest.subspan(6 + length);
    }
    return palette_text::nonEmpty(std::move(colours));
}

}  // namespace kamiro
