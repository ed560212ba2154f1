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

// The indexed PNG, or the truecolour one when the picture has too many colours for a palette.
bool streamSmallestPng(const Bitmap& picture, ByteSink& sink) {
    if (streamIndexedPng(picture, sink)) {
        return true;
    }
    streamPng(picture, sink);
    return false;
}

}  // namespace

EncodedPng encodeIndexedPng(const Bitmap& picture) {
    VectorSink sink;
    const bool indexed = streamSmallestPng(picture, sink);
    return {sink.take(), indexed};
}

EncodedPicture encodePicture(const Bitmap& picture, SaveFormat format) {
    if (format == SaveFormat::IndexedPng) {
        EncodedPng png = encodeIndexedPng(picture);
        return {std::move(png.bytes), png.indexed};
    }
    return {format == SaveFormat::Bmp ? encodeBmp(picture) : encodePng(picture), true};
}

void writeBmpFile(const Bitmap& picture, const std::string& path) {
    writeFileAtomically(path, [&](ByteSink& sink) { streamBmp(picture, sink); });
}

void writePngFile(const Bitmap& picture, const std::string& path) {
    writeFileAtomically(path, [&](ByteSink& sink) { streamPng(picture, sink); });
}

bool writeIndexedPngFile(const Bitmap& picture, const std::string& path) {
    bool indexed = false;
    writeFileAtomically(path, [&](ByteSink& sink) { indexed = streamSmallestPng(picture, sink); });
    return indexed;
}

bool writePictureFile(const Bitmap& picture, const std::string& path, SaveFormat format) {
    if (format == SaveFormat::IndexedPng) {
        return writeIndexedPngFile(picture, path);
    }
    if (format == SaveFormat::Bmp) {
        writeBmpFile(picture, path);
    } else {
        writePngFile(picture, path);
    }
    return true;
}

}  // namespace kamiro
