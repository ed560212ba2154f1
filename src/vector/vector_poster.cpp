#include "vector/vector_poster.h"

#include <algorithm>
#include <cctype>

#include "io/atomic_file.h"
#include "vector/pdf_writer.h"
#include "vector/poster_trace.h"
#include "vector/svg_writer.h"

namespace kamiro::vector {

void writeVector(const Bitmap& poster, const VectorSettings& settings, ByteSink& sink) {
    const PixelColour outline =
        settings.outlineColor ? static_cast<PixelColour>(redOf(*settings.outlineColor)) << 16 |
                                    static_cast<PixelColour>(greenOf(*settings.outlineColor)) << 8 |
                                    blueOf(*settings.outlineColor)
                              : kOutside;
    PosterTrace trace(poster, settings.trace, PosterTrace::kMostCracksAFace, outline);
    if (settings.format == VectorFormat::Svg) {
        writeSvg(trace, settings, sink);
    } else {
        writePdf(trace, settings, sink);
    }
}

std::vector<std::uint8_t> encodeVector(const Bitmap& poster, const VectorSettings& settings) {
    VectorSink sink;
    writeVector(poster, settings, sink);
    return sink.take();
}

void writeVectorFile(const Bitmap& poster, const std::string& path,
                     const VectorSettings& settings) {
    writeFileAtomically(path, [&](ByteSink& sink) { writeVector(poster, settings, sink); });
}

const char* vectorExtension(VectorFormat format) {
    return format == VectorFormat::Svg ? ".svg" : ".pdf";
}

std::optional<VectorFormat> vectorFormatOfName(const std::string& name) {
    if (name.size() < 4) {
        return std::nullopt;
    }
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const VectorFormat f : {VectorFormat::Svg, VectorFormat::Pdf}) {
        if (tail == vectorExtension(f)) {
            return f;
        }
    }
    return std::nullopt;
}

std::string withVectorExtension(const std::string& name, VectorFormat format) {
    return vectorFormatOfName(name) == format ? name : name + vectorExtension(format);
}

}  // namespace kamiro::vector
