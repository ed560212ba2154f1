/*
 * Builds Little CMS transforms from a picture's colour description to sRGB and runs rows of
 * samples through them. Both factories set up a State, obtain a source profile inside its context,
 * choose the sample layout and build the transform, then try it on a grid of colours where the
 * samples allow that. They return an empty conversion when the source cannot be used and when the
 * transform would hardly change anything. The convert methods dereference the state, so they may
 * be called only on a conversion that is not empty.
 */
#include "io/srgb_conversion.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/decode_warnings.h"

namespace kamiro {

namespace {

// One grey byte is read and the next two are skipped, so a pixel still advances three bytes, as in
// BGR data whose three samples are equal.
constexpr cmsUInt32Number kGreyAsBgr =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);
// The same with two-byte samples: six bytes a pixel, of which the first two are read.
constexpr cmsUInt32Number kGreyAsBgr16 =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(2) | EXTRA_SH(2);

// A statement whose conversion moves no sample of this grid by more than kSrgbTolerance levels
// is sRGB however it is written (a profile of another maker, a curve of a table instead of a
// formula): such pictures keep their bytes.
constexpr int kGridStep = 17;
constexpr int kSrgbTolerance = 2;

// Little CMS tells its errors to a handler of the context; the first one is the reason given.
void keepFirstError(cmsContext context, cmsUInt32Number, const char* text) {
    // The user data is the firstError string of the State that owns this context, as given to
    // cmsCreateContext.
    auto* message = static_cast<std::string*>(cmsGetContextUserData(context));
    if (message != nullptr && message->empty() && text != nullptr) {
        *message = text;
    }
}

// Lets a unique_ptr close the profile on each early return; the deleter is not called for a null
// handle.
struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

struct CurveFree {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;

// Asked only about classes that usableClass has refused, so the accepted ones need no case. The
// article is part of the text because the warning reads "it is ... profile".
const char* className(std::uint32_t signature) {
    switch (signature) {
        case cmsSigLinkClass:
            return "a device link";
        case cmsSigAbstractClass:
            return "an abstract";
        case cmsSigNamedColorClass:
            return "a named colour";
        default:
            return "an unknown";
    }
}

// These classes tie a device or colour space to the connection space, which is what a source
// profile must do. A device link, for one, already joins two devices.
bool usableClass(std::uint32_t signature) {
    return signature == cmsSigInputClass || signature == cmsSigDisplayClass ||
           signature == cmsSigOutputClass || signature == cmsSigColorSpaceClass;
}

const char* spaceName(std::uint32_t space) {
    switch (space) {
        case cmsSigRgbData:
            return "RGB";
        case cmsSigGrayData:
            return "grey";
        case cmsSigCmykData:
            return "CMYK";
        default:
            return "other than RGB, grey or CMYK";
    }
}

// The input format of samples laid out so for a profile of this colour space; 0 when they do
// not fit.
cmsUInt32Number inputFormat(ProfileSamples samples, std::uint32_t space) {
    switch (samples) {
        case ProfileSamples::kBgr:
            return space == cmsSigRgbData ? TYPE_BGR_8 : 0;
        case ProfileSamples::kGreyAsBgr:
            // Grey pictures may carry an RGB profile: their three equal samples are then read as
            // an ordinary BGR pixel. With a grey profile only the first sample counts.
            return space == cmsSigRgbData ? TYPE_BGR_8 : space == cmsSigGrayData ? kGreyAsBgr : 0;
        case ProfileSamples::kCmyk:
            return space == cmsSigCmykData ? TYPE_CMYK_8 : 0;
        case ProfileSamples::kCmykInverted:
            // The reversed format is for inks stored upside down, where 255 means no ink.
            return space == cmsSigCmykData ? TYPE_CMYK_8_REV : 0;
        case ProfileSamples::kBgr16:
            return space == cmsSigRgbData ? TYPE_BGR_16 : 0;
        case ProfileSamples::kGreyAsBgr16:
            return space == cmsSigRgbData    ? TYPE_BGR_16
                   : space == cmsSigGrayData ? kGreyAsBgr16
                                             : 0;
    }
    return 0;
}

const char* samplesName(ProfileSamples samples) {
    switch (samples) {
        case ProfileSamples::kBgr:
        case ProfileSamples::kBgr16:
            return "RGB";
        case ProfileSamples::kGreyAsBgr:
        case ProfileSamples::kGreyAsBgr16:
            return "grey";
        case ProfileSamples::kCmyk:
        case ProfileSamples::kCmykInverted:
            return "CMYK";
    }
    return "other";
}

bool near(double a, double b) {
    return std::abs(a - b) < 0.0015;
}

// The curves run from encoded sample to linear light, the direction a source profile needs.
Curve transferCurve(cmsContext context, const Transfer& transfer) {
    switch (transfer.curve) {
        case TransferCurve::kSrgb: {
            // Type 4 takes g, a, b, c, d and gives (a*x + b)^g from d upwards and c*x below it.
            // The two parts meet at d: 0.04045 / 12.92 and ((0.04045 + 0.055) / 1.055)^2.4 are
            // both about 0.00313.
            const cmsFloat64Number p[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
            return Curve(cmsBuildParametricToneCurve(context, 4, p));
        }
        case TransferCurve::kBt709: {
            // The same form with its join at 0.081, where the linear part gives 0.081 / 4.5 =
            // 0.018.
            const cmsFloat64Number p[] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
            return Curve(cmsBuildParametricToneCurve(context, 4, p));
        }
        case TransferCurve::kLinear:
            return Curve(cmsBuildGamma(context, 1.0));
        case TransferCurve::kGamma:
            // The gamma is used as the decoding exponent without being inverted: 2.2 takes 0.5 to
            // about 0.218.
            return Curve(cmsBuildGamma(context, transfer.gamma));
    }
    return nullptr;
}

}  // namespace

// Owns the context and the transform made in it. The context keeps a pointer to firstError, so a
// State must stay at one address: copying is deleted and the factories hold it by shared_ptr.
// firstError is declared ahead of context so that it exists before its address is handed over.
struct SrgbConversion::State {
    std::string firstError;
    cmsContext context = nullptr;
    cmsHTRANSFORM transform = nullptr;
    // Kept so that keepsColours can tell the channel count and sample width the transform expects.
    cmsUInt32Number inputFormat = 0;

    State() : context(cmsCreateContext(nullptr, &firstError)) {
        // A failed context stays null, and each factory tests for that before using the State.
        if (context != nullptr) {
            cmsSetLogErrorHandlerTHR(context, keepFirstError);
        }
    }
    ~State() {
        // The transform goes first, since deleting it still needs its context.
        if (transform != nullptr) {
            cmsDeleteTransform(transform);
        }
        if (context != nullptr) {
            cmsDeleteContext(context);
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Little CMS can fail without reporting any text, hence the fallback.
    std::string reason(const char* fallback) const {
        return firstError.empty() ? std::string(fallback) : firstError;
    }

    // The transform from the picture's profile to sRGB; false, with firstError, when Little CMS
    // refuses it.
    bool build(void* from, cmsUInt32Number format) {
        // Closed when build returns; a finished transform no longer needs the profiles it was made
        // from.
        const Profile srgb(cmsCreate_sRGBProfileTHR(context));
        if (!srgb) {
            return false;
        }
        inputFormat = format;
        // The output is 8-bit BGR whatever the input, so 16-bit and CMYK samples also end as three
        // bytes a pixel.
        transform =
            cmsCreateTransformTHR(context, from, format, srgb.get(), TYPE_BGR_8,
                                  INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
        return transform != nullptr;
    }

    // Whether the transform leaves every colour of a grid (every grey, for grey samples) within
    // kSrgbTolerance of where it was.
    bool keepsColours() const {
        std::vector<std::uint8_t> grid;
        if (T_CHANNELS(inputFormat) == 1) {
            for (int v = 0; v < 256; ++v) {
                grid.insert(grid.end(), 3, static_cast<std::uint8_t>(v));
            }
        } else {
            // Steps of 17 land on both ends, 0 and 15 * 17 = 255, giving 16 values a channel and
            // 4096 colours.
            for (int b = 0; b < 256; b += kGridStep) {
                for (int g = 0; g < 256; g += kGridStep) {
                    for (int r = 0; r < 256; r += kGridStep) {
                        grid.insert(grid.end(),
                                    {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                     static_cast<std::uint8_t>(r)});
                    }
                }
            }
        }
        // Sixteen-bit samples of the same values.
        std::vector<std::uint16_t> deep(grid.begin(), grid.end());
        for (std::uint16_t& v : deep) {
            // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and full
            // scale stays full scale.
            v = static_cast<std::uint16_t>(v * 257);
        }
        const bool deepSamples = T_BYTES(inputFormat) == 2;
        std::vector<std::uint8_t> out(grid.size());
        // The count is in pixels, not bytes: 256 for the grey ramp and 4096 for the colour grid.
        cmsDoTransform(transform, deepSamples ? static_cast<const void*>(deep.data()) : grid.data(),
                       out.data(), static_cast<cmsUInt32Number>(grid.size() / 3));
        for (std::size_t i = 0; i < grid.size(); ++i) {
            // A difference of 2 still passes and 3 does not. All three output samples are
            // compared, so a grey that comes out tinted is noticed too.
            if (std::abs(int{grid[i]} - int{out[i]}) > kSrgbTolerance) {
                return false;
            }
        }
        return true;
    }
};

bool hasSrgbChromaticities(const Chromaticities& c) {
    const Chromaticities& s = kSrgbChromaticities;
    return near(c.whiteX, s.whiteX) && near(c.whiteY, s.whiteY) && near(c.redX, s.redX) &&
           near(c.redY, s.redY) && near(c.greenX, s.greenX) && near(c.greenY, s.greenY) &&
           near(c.blueX, s.blueX) && near(c.blueY, s.blueY);
}

void warnProfileIgnored(const std::string& why) {
    warnWhileDecoding("colour profile ignored (" + why + ")");
}

// The checks need a profile of acceptable size, then a readable one, then a suitable class and
// colour space, and only then build the transform. Each refusal warns and returns an empty
// conversion; a profile that amounts to sRGB gives an empty one without a warning.
SrgbConversion SrgbConversion::fromProfile(Bytes profile, ProfileSamples samples) {
    if (profile.size() > kMaxProfileBytes) {
        warnProfileIgnored("it is " + std::to_string(profile.size()) + " bytes; at most " +
                           std::to_string(kMaxProfileBytes) + " bytes are read");
        return {};
    }
    // A profile's first four bytes give its size: one shorter than it says was cut.
    if (profile.size() >= 4) {
        // The size is big-endian: bytes 00 00 0C 48 mean 3144. Widening before the shift keeps a
        // high first byte out of the sign bit of an int.
        const std::uint64_t declared = (std::uint64_t{profile[0]} << 24) |
                                       (std::uint64_t{profile[1]} << 16) |
                                       (std::uint64_t{profile[2]} << 8) | profile[3];
        // Only a shortage is refused here; data longer than the declared size goes on to Little
        // CMS.
        if (declared > profile.size()) {
            warnProfileIgnored("it is cut short: " + std::to_string(profile.size()) + " of its " +
                               std::to_string(declared) + " bytes");
            return {};
        }
    }
    // Declared before the profile so that, on an early return, the profile is closed while its
    // context still exists.
    auto state = std::make_shared<State>();
    if (state->context == nullptr) {
        warnProfileIgnored("not enough memory for it");
        return {};
    }
    const Profile from(cmsOpenProfileFromMemTHR(state->context, profile.data(),
                                                static_cast<cmsUInt32Number>(profile.size())));
    if (!from) {
        warnProfileIgnored("Little CMS cannot read it: " + state->reason("damaged profile"));
        return {};
    }
    // A profile's header may hold any value where Little CMS's enumerations are typed: taken as
    // plain numbers at once.
    const auto profileClass = static_cast<std::uint32_t>(cmsGetDeviceClass(from.get()));
    if (!usableClass(profileClass)) {
        warnProfileIgnored(std::string("it is ") + className(profileClass) +
                           " profile, not one of a device or colour space");
        return {};
    }
    const auto space = static_cast<std::uint32_t>(cmsGetColorSpace(from.get()));
    // Chosen from the profile's space and the picture's samples together; 0 means that the two do
    // not match.
    const cmsUInt32Number format = inputFormat(samples, space);
    if (format == 0) {
        warnProfileIgnored(std::string("it is for ") + spaceName(space) +
                           " pictures, this one is " + samplesName(samples));
        return {};
    }
    if (!state->build(from.get(), format)) {
        warnProfileIgnored("Little CMS cannot use it: " + state->reason("no way to sRGB"));
        return {};
    }
    const bool cmyk = samples == ProfileSamples::kCmyk || samples == ProfileSamples::kCmykInverted;
    // CMYK samples always need converting, and the grid of keepsColours does not fit them, so the
    // order of this test matters.
    if (!cmyk && state->keepsColours()) {
        return {};
    }
    SrgbConversion conversion;
    conversion.state_ = std::move(state);
    return conversion;
}

SrgbConversion SrgbConversion::fromChromaticities(const Chromaticities& space,
                                                  const Transfer& transfer,
                                                  ProfileSamples samples) {
    // Settles the plain sRGB case before any context is created. Other curves that come close to
    // sRGB are caught later by keepsColours.
    if (hasSrgbChromaticities(space) && transfer.curve == TransferCurve::kSrgb) {
        return {};
    }
    auto state = std::make_shared<State>();
    if (state->context == nullptr) {
        return {};
    }
    // Only the chromaticities are given; the luminance of 1.0 is a placeholder for white and
    // primaries alike.
    const cmsCIExyY white{space.whiteX, space.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{{space.redX, space.redY, 1.0},
                                    {space.greenX, space.greenY, 1.0},
                                    {space.blueX, space.blueY, 1.0}};
    const Curve curve = transferCurve(state->context, transfer);
    cmsToneCurve* const curves[3] = {curve.get(), curve.get(), curve.get()};
    // A curve that could not be built leaves the profile null, which the test below turns into a
    // warning.
    const Profile from(curve ? cmsCreateRGBProfileTHR(state->context, &white, &primaries, curves)
                             : nullptr);
    // A profile made from primaries is RGB by nature, so CMYK samples get 0 here and are refused.
    const cmsUInt32Number format = inputFormat(samples, cmsSigRgbData);
    if (!from || format == 0 || !state->build(from.get(), format)) {
        warnProfileIgnored("its primaries and curve make no colour space: " +
                           state->reason("Little CMS refuses them"));
        return {};
    }
    // No CMYK test is needed, because only three-channel formats get this far.
    if (state->keepsColours()) {
        return {};
    }
    SrgbConversion conversion;
    conversion.state_ = std::move(state);
    return conversion;
}

// The source must have the layout the conversion was made for, while the target receives three
// bytes a pixel. They may be the same row only when the source pixels are three bytes as well.
void SrgbConversion::convertRow(const std::uint8_t* source, std::uint8_t* target, int width) const {
    cmsDoTransform(state_->transform, source, target, static_cast<cmsUInt32Number>(width));
}

// Converts in place, so it suits conversions made for 8-bit samples of three bytes a pixel, not
// CMYK or 16-bit ones.
void SrgbConversion::convertPicture(Bitmap& picture) const {
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = picture.row(y);
        convertRow(row, row, picture.width());
    }
    // The transparent colour is matched by value, so it goes through the same transform as the
    // pixels; otherwise the converted pixels would no longer equal it.
    if (picture.transparent()) {
        std::uint8_t bgr[3];
        storePixel(bgr, picture.transparentColor());
        convertRow(bgr, bgr, 1);
        picture.setTransparent(true, pixelValue(bgr));
    }
}

}  // namespace kamiro
