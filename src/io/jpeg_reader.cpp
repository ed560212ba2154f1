// JPEG files through libjpeg-turbo. Its errors arrive in error_exit, which longjmps back to the
// setjmp of the small function that made the failing call; those functions hold nothing with a
// destructor, and the bitmap and row buffers live in the caller's frame.

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "io/decode_warnings.h"
#include "io/decoders.h"
#include "io/exif_orientation.h"
#include "io/picture_formats.h"
#include "io/srgb_conversion.h"
#include "platform/page_warmer.h"

namespace kamiro {

namespace {

// A progressive file of more scans than this is hostile: each scan re-walks every coefficient.
constexpr int kMaxScans = 100;

// Colour profiles travel in APP2 markers, in pieces of up to 64 KB.
constexpr int kIccMarker = JPEG_APP0 + 2;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endMarkerAdded;  // the file lacked its end marker; we put it back
    bool ranOut;          // the decoder wanted data after the end of the file
};

[[noreturn]] void failWith(j_common_ptr cinfo, const char* text) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", text);
    std::longjmp(err->jump, 1);
}

[[noreturn]] void onErrorExit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    failWith(cinfo, text);
}

// Warnings pass, except those for data that ends early, at the end of the file or of a segment:
// the missing rows would be grey, and a few hundred bytes could make us decode a huge picture of
// nothing. Behind an end marker we put back, a segment ending early is the file ending early.
void onMessage(j_common_ptr cinfo, int level) {
    const bool markerAdded = reinterpret_cast<ErrorManager*>(cinfo->err)->endMarkerAdded;
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        reinterpret_cast<ErrorManager*>(cinfo->err)->ranOut = true;
        failWith(cinfo, "the file ends too early");
    }
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) {
        failWith(cinfo, markerAdded ? "the file ends too early"
                                    : "damaged JPEG file (premature end of data segment)");
    }
}

void onProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        failWith(cinfo, "too many scans in a progressive file (more than 100)");
    }
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

bool create(Decompressor* d) {
    d->cinfo.err = jpeg_std_error(&d->err.base);
    d->err.base.error_exit = onErrorExit;
    d->err.base.emit_message = onMessage;
    if (setjmp(d->err.jump)) {
        return false;
    }
    jpeg_create_decompress(&d->cinfo);
    d->progress.progress_monitor = onProgress;
    d->cinfo.progress = &d->progress;
    return true;
}

bool readHeader(Decompressor* d, const std::uint8_t* data, std::size_t size) {
    if (setjmp(d->err.jump)) {
        return false;
    }
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&d->cinfo, kIccMarker, 0xFFFF);
    jpeg_read_header(&d->cinfo, TRUE);
    const bool cmyk =
        d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK;
    d->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    return true;
}

bool start(Decompressor* d) {
    if (setjmp(d->err.jump)) {
        return false;
    }
    jpeg_start_decompress(&d->cinfo);
    return true;
}

bool readRow(Decompressor* d, std::uint8_t* row) {
    if (setjmp(d->err.jump)) {
        return false;
    }
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&d->cinfo, rows, 1) != 1) {
        failWith(reinterpret_cast<j_common_ptr>(&d->cinfo), "the file ends too early");
    }
    return true;
}

struct FreeProfile {
    void operator()(JOCTET* bytes) const { std::free(bytes); }
};

// libjpeg-turbo joins the profile's pieces; false when they do not fit together.
bool readProfile(Decompressor* d, JOCTET** bytes, unsigned int* size) {
    if (setjmp(d->err.jump)) {
        return false;
    }
    return jpeg_read_icc_profile(&d->cinfo, bytes, size) != 0;
}

bool hasProfileMarker(const jpeg_decompress_struct& cinfo) {
    static constexpr char kName[] = "ICC_PROFILE";
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker == kIccMarker && m->data_length >= sizeof kName &&
            std::memcmp(m->data, kName, sizeof kName) == 0) {
            return true;
        }
    }
    return false;
}

// The conversion the file's profile asks for; none without one.
SrgbConversion conversionOf(Decompressor* d, bool cmyk) {
    if (!hasProfileMarker(d->cinfo)) {
        return {};
    }
    JOCTET* bytes = nullptr;
    unsigned int size = 0;
    const bool read = readProfile(d, &bytes, &size);
    const std::unique_ptr<JOCTET, FreeProfile> owned(bytes);
    if (!read || bytes == nullptr) {
        warnProfileIgnored("its pieces in the file do not fit together");
        return {};
    }
    const ProfileSamples samples = !cmyk                       ? ProfileSamples::kBgr
                                   : d->cinfo.saw_Adobe_marker ? ProfileSamples::kCmykInverted
                                                               : ProfileSamples::kCmyk;
    const bool grey = d->cinfo.num_components == 1;
    return SrgbConversion::fromProfile({bytes, size}, grey ? ProfileSamples::kGreyAsBgr : samples);
}

// Adobe writes CMYK inverted (0 is full ink); others write it straight.
void cmykToBgr(const std::uint8_t* cmyk, int width, bool inverted, std::uint8_t* bgr) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[2 - c] : 255u - cmyk[2 - c];
            bgr[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
    }
}

int orientationOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            const int orientation = exifOrientation({m->data, m->data_length});
            if (orientation != 0) {
                return orientation;
            }
        }
    }
    return 1;
}

// Whether every scan the picture needs was read: a progressive file cut between two scans would
// otherwise give a complete but blurred picture. Of the other files only those of one scan are
// taken without their end marker. Asked only where the marker was put back.
bool allScansRead(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode) {
        return cinfo.input_scan_number == 1 && cinfo.comps_in_scan == cinfo.num_components;
    }
    for (int c = 0; c < cinfo.num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (cinfo.coef_bits[c][k] != 0) {
                return false;
            }
        }
    }
    return true;
}

// The decoder ran out of data; the reason is the file's end.
class RanOut : public DecodeError {
  public:
    RanOut() : DecodeError("the file ends too early") {}
};

[[noreturn]] void fail(const ErrorManager& err) {
    if (err.ranOut) {
        throw RanOut();
    }
    throw DecodeError(err.message);
}

bool endsWithEndMarker(Bytes file) {
    return file.size() >= 2 && file[file.size() - 2] == 0xFF && file.back() == JPEG_EOI;
}

// Tells the watcher, on every way out, that the decoder is done with the picture.
class WatchedPicture {
  public:
    WatchedPicture(RowWatcher* watcher, const Bitmap& picture)
        : watcher_(watcher), picture_(picture) {}
    ~WatchedPicture() {
        if (watcher_ != nullptr) {
            watcher_->pictureEnds(picture_, complete_);
        }
    }
    WatchedPicture(const WatchedPicture&) = delete;
    WatchedPicture& operator=(const WatchedPicture&) = delete;

    void rowsReady(int endRow) {
        if (watcher_ != nullptr) {
            watcher_->rowsReady(picture_, endRow);
        }
    }
    void completed() { complete_ = true; }

  private:
    RowWatcher* watcher_;
    const Bitmap& picture_;
    bool complete_ = false;
};

Bitmap decode(Bytes file, bool endMarkerAdded, RowWatcher* watcher) {
    Decompressor d;
    d.err.endMarkerAdded = endMarkerAdded;
    if (!create(&d)) {
        fail(d.err);
    }
    if (!readHeader(&d, file.data(), file.size())) {
        fail(d.err);
    }
    checkPictureSize(d.cinfo.image_width, d.cinfo.image_height);
    const int orientation = orientationOf(d.cinfo);
    if (!start(&d)) {
        fail(d.err);
    }
    const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    const SrgbConversion conversion = conversionOf(&d, cmyk);
    // Every row is decoded into place, and a failure discards the picture: no fill first.
    Bitmap picture = Bitmap::unfilled(static_cast<int>(d.cinfo.output_width),
                                      static_cast<int>(d.cinfo.output_height));
    // The first write into each fresh page costs a fault and its zeroing: done ahead of the
    // decoder on the other core. Stopped before the picture goes, also when decoding fails.
    PageWarmer warmer(picture);
    std::vector<std::uint8_t> cmykRow(cmyk ? 4 * static_cast<std::size_t>(picture.width()) : 0);
    // Declared after the picture, so the watcher lets go of its rows before they are freed.
    WatchedPicture watched(orientation == 1 ? watcher : nullptr, picture);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* target = cmyk ? cmykRow.data() : picture.row(y);
        if (!readRow(&d, target)) {
            fail(d.err);
        }
        if (cmyk && conversion) {
            conversion.convertRow(cmykRow.data(), picture.row(y), picture.width());
        } else if (cmyk) {
            cmykToBgr(cmykRow.data(), picture.width(), d.cinfo.saw_Adobe_marker != 0,
                      picture.row(y));
        } else if (conversion) {
            conversion.convertRow(target, target, picture.width());
        }
        watched.rowsReady(y + 1);
    }
    warmer.finish();
    if (endMarkerAdded && !allScansRead(d.cinfo)) {
        throw DecodeError("the file ends too early");
    }
    watched.completed();
    // The rest of the file (trailing markers) does not change the picture; it is not read.
    return orientUpright(picture, orientation);
}

}  // namespace

// Files from cameras and the web often lack one or both bytes of the end marker although their
// picture data are complete; the decoder then runs out while it reads ahead. Such a file is read
// again from a copy with the marker put back: missing rows still fail, since the decoder then
// meets the marker while it needs data.
Bitmap decodeJpeg(Bytes file, RowWatcher* watcher) {
    try {
        // A first try that runs out is made again, and would warn twice.
        DecodeWarnings firstTry;
        Bitmap picture = decode(file, false, watcher);
        firstTry.passOn();
        return picture;
    } catch (const RanOut&) {
        if (endsWithEndMarker(file)) {
            throw;
        }
    }
    std::vector<std::uint8_t> mended(file.begin(), file.end());
    if (mended.empty() || mended.back() != 0xFF) {
        mended.push_back(0xFF);
    }
    mended.push_back(JPEG_EOI);
    return decode(mended, true, watcher);
}

// The frame header's size, before any EXIF turn (which keeps the pixel count).
std::optional<PictureSize> jpegHeaderSize(Bytes head) {
    Decompressor d;
    if (!create(&d) || !readHeader(&d, head.data(), head.size())) {
        return std::nullopt;
    }
    return PictureSize{static_cast<int>(d.cinfo.image_width),
                       static_cast<int>(d.cinfo.image_height)};
}

}  // namespace kamiro
