/*
 * Routes a poster to the writer its settings call for and matches file names to formats.
 * Separations branch off before any tracing here; otherwise the poster is traced once and handed
 * to the SVG or PDF writer. The in-memory and single-file forms both go through writeVector and
 * differ only in the sink.
 */
#include "vector/vector_poster.h"

#include <algorithm>
#include <cctype>

#include "io/atomic_file.h"
#include "platform/errors.h"
#include "vector/pdf_writer.h"
#include "vector/poster_trace.h"
#include "vector/separations.h"
#include "vector/svg_writer.h"

namespace kamiro::vector {

void writeVector(const Bitmap& poster, const VectorSettings& settings, ByteSink& sink) {
    if (settings.separations) {
        if (settings.format == VectorFormat::Svg) {
            throw Error("SVG separations are written as files, one per plate");
        }
        writeSeparationsPdf(poster, settings, sink);
        return;
    }
    PosterTrace trace = tracePoster(poster, settings);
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
    if (settings.separations) {
        writeSeparationFiles(poster, path, settings);
        return;
    }
    writeFileAtomically(path, [&](ByteSink& sink) { writeVector(poster, settings, sink); });
}

const char* vectorExtension(VectorFormat format) {
    return format == VectorFormat::Svg ? ".svg" : ".pdf";
}

std::optional<VectorFormat> vectorFormatOfName(const std::string& name) {
    // Without this check the subtraction below would wrap for a short name and substr would throw.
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
    // An unrecognised name gives an empty optional, which equals no format. For Pdf, "a.PDF" stays
    // as it is and "a.svg" becomes "a.svg.pdf".
    return vectorFormatOfName(name) == format ? name : name + vectorExtension(format);
}

}  // namespace kamiro::vector
