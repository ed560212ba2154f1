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

namespace {

void finishWhole(const Bitmap& picture, const FinishRowsThrough& finishRows) {
    if (finishRows && picture.height() > 0) {
        finishRows(picture.height() - 1);
    }
}

}  // namespace

EncodedPicture encodePicture(const Bitmap& picture, SaveFormat format,
                             const FinishRowsThrough& finishRows) {
    if (format == SaveFormat::IndexedPng) {
        finishWhole(picture, finishRows);
        EncodedPng png = encodeIndexedPng(picture);
        return {std::move(png.bytes), png.indexed};
    }
    VectorSink sink;
    if (format == SaveFormat::Bmp) {
        streamBmp(picture, sink, finishRows);
    } else {
        streamPng(picture, sink, finishRows);
    }
    return {sink.take(), true};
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

bool writePictureFile(const Bitmap& picture, const std::string& path, SaveFormat format,
                      const FinishRowsThrough& finishRows) {
    if (format == SaveFormat::IndexedPng) {
        finishWhole(picture, finishRows);
        return writeIndexedPngFile(picture, path);
    }
    writeFileAtomically(path, [&](ByteSink& sink) {
        if (format == SaveFormat::Bmp) {
            streamBmp(picture, sink, finishRows);
        } else {
            streamPng(picture, sink, finishRows);
        }
    });
    return true;
}

}  // namespace kamiro
