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

void writeBmpFile(const Bitmap& picture, const std::string& path) {
    writeFileAtomically(path, [&](ByteSink& sink) { streamBmp(picture, sink); });
}

void writePngFile(const Bitmap& picture, const std::string& path) {
    writeFileAtomically(path, [&](ByteSink& sink) { streamPng(picture, sink); });
}

void writePictureFile(const Bitmap& picture, const std::string& path, SaveFormat format) {
    if (format == SaveFormat::Bmp) {
        writeBmpFile(picture, path);
    } else {
        writePngFile(picture, path);
    }
}

}  // namespace kamiro
