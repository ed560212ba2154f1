#include "io/picture_writer.h"

#include "io/atomic_file.h"
#include "io/encoders.h"

namespace kamiro {

std::vector<std::uint8_t> encodeBmp(const Bitmap& picture) {
    VectorSink sink;
    streamBmp(picture, sink);
    return sink.take();
}

std::vector<std::uint8_t> encodePng(const Bitmap& picture) {
    VectorSink sink;
    streamPng(picture, sink);
    return sink.take();
}

namespace {

// The indexed PNG, or a truecolour one made small when the picture has too many colours for a
// palette.
bool streamSmallestPng(const Bitmap& picture, ByteSink& sink) {
    if (streamIndexedPng(picture, sink)) {
        return true;
    }
    streamSmallTruecolourPng(picture, sink);
    return false;
}

}  // namespace

EncodedPng encodeIndexedPng(const Bitmap& picture) {
    VectorSink sink;
    const bool indexed = streamSmallestPng(picture, sink);
    return {sink.take(), indexed};
}

namespace {

// The file in the format asked for; false when an indexed PNG was asked for and the truecolour
// one written. The indexed PNG counts the colours first, so its picture is finished whole.
bool streamPicture(const Bitmap& picture, ByteSink& sink, SaveFormat format,
                   const FinishRowsThrough& finishRows) {
    switch (format) {
        case SaveFormat::IndexedPng:
            if (finishRows && picture.height() > 0) {
                finishRows(picture.height() - 1);
            }
            return streamSmallestPng(picture, sink);
        case SaveFormat::Bmp:
            streamBmp(picture, sink, finishRows);
            return true;
        case SaveFormat::Png:
            break;
    }
    streamPng(picture, sink, finishRows);
    return true;
}

}  // namespace

EncodedPicture encodePicture(const Bitmap& picture, SaveFormat format,
                             const FinishRowsThrough& finishRows) {
    VectorSink sink;
    const bool asAsked = streamPicture(picture, sink, format, finishRows);
    return {sink.take(), asAsked};
}

void writeBmpFile(const Bitmap& picture, const std::string& path) {
    writeFileAtomically(path, [&](ByteSink& sink) { streamBmp(picture, sink); });
}

void writePngFile(const Bitmap& picture, const std::string& path) {
    writeFileAtomically(path, [&](ByteSink& sink) { streamPng(picture, sink); });
}

bool writePictureFile(const Bitmap& picture, const std::string& path, SaveFormat format,
                      const FinishRowsThrough& finishRows) {
    bool asAsked = true;
    writeFileAtomically(
        path, [&](ByteSink& sink) { asAsked = streamPicture(picture, sink, format, finishRows); });
    return asAsked;
}

}  // namespace kamiro
