#pragma once
// Colour-managed input: a picture whose file says how its colours were made (an embedded ICC
// profile, or primaries and a transfer curve) is converted to sRGB as it is read, so that
// nothing past the readers needs to know. Little CMS does the work, at relative colorimetric
// intent with black-point compensation.
//
// A picture without such a statement, or whose statement is sRGB, gets no conversion at all and
// keeps its bytes. A profile that cannot be used (larger than kMaxProfileBytes, refused by Little
// CMS, of a class or colour space that does not fit the picture) is ignored with one warning
// (decode_warnings.h), and the picture is read as sRGB.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "io/decoders.h"
#include "platform/bitmap.h"

namespace kamiro {

inline constexpr std::size_t kMaxProfileBytes = std::size_t{4} << 20;

// How the samples a conversion reads are laid out.
enum class ProfileSamples {
    kBgr,           // blue, green, red
    kGreyAsBgr,     // a grey picture widened to blue, green, red
    kCmyk,          // cyan, magenta, yellow, black; 255 is full ink
    kCmykInverted,  // the same with 0 for full ink, as Adobe writes CMYK JPEG files
    kBgr16,         // blue, green, red of 16 bits each, in the machine's byte order
    kGreyAsBgr16,   // a grey picture widened to blue, green, red of 16 bits each
};

// A colour space stated without a profile: CIE xy chromaticities of white and the primaries.
struct Chromaticities {
    double whiteX, whiteY, redX, redY, greenX, greenY, blueX, blueY;
};
inline constexpr Chromaticities kSrgbChromaticities{0.3127, 0.3290, 0.64, 0.33,
                                                    0.30,   0.60,   0.15, 0.06};
// Whether each chromaticity is sRGB's within the precision files store them to.
bool hasSrgbChromaticities(const Chromaticities& space);

// The curve from stored values to linear light.
enum class TransferCurve { kSrgb, kBt709, kLinear, kGamma };
struct Transfer {
    TransferCurve curve = TransferCurve::kSrgb;
    double gamma = 1.0;  // kGamma: linear = stored ^ gamma
};

// The conversion of one picture's samples to sRGB; false when it needs none.
class SrgbConversion {
  public:
    SrgbConversion() = default;
    // From an ICC profile embedded in a file: none for an sRGB profile; none, with a warning,
    // for one that cannot be used with these samples.
    static SrgbConversion fromProfile(Bytes profile, ProfileSamples samples);
    // From stated chromaticities and transfer; none where they are sRGB.
    static SrgbConversion fromChromaticities(const Chromaticities& space, const Transfer& transfer,
                                             ProfileSamples samples = ProfileSamples::kBgr);

    explicit operator bool() const { return state_ != nullptr; }

    // width pixels from source, laid out as the conversion's samples, to blue, green, red at
    // target (eight bits each). For three-byte samples target may be source.
    void convertRow(const std::uint8_t* source, std::uint8_t* target, int width) const;
    // A 24-bit picture in place, with its transparent colour (eight-bit samples only).
    void convertPicture(Bitmap& picture) const;

  private:
    struct State;
    std::shared_ptr<const State> state_;
};

// The warning for an ignored profile.
void warnProfileIgnored(const std::string& why);

}  // namespace kamiro
