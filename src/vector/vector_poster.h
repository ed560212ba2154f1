#pragma once
// Vector posters: the finished poster traced into SVG or PDF shapes, one layer per colour. Every
// boundary between two colours is one edge shared by both sides, so the shapes meet without gaps
// or overlaps; rendered without antialiasing, the exact trace gives back the poster pixel for
// pixel.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_sink.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "vector/outline.h"
#include "vector/separation_settings.h"

namespace kamiro::vector {

enum class VectorFormat { Svg, Pdf };

struct VectorSettings {
    VectorFormat format = VectorFormat::Svg;
    TraceMode trace = TraceMode::Smooth;
    int dpi = 0;           // 0: a pixel is a CSS pixel (SVG) or a point (PDF)
    bool underlay = true;  // the commonest colour as a rectangle under the layers
    // The colour of the poster's outlines, if it has them: its pixels that touch diagonally are
    // traced as one shape, so that one-pixel outlines do not fall apart at their steps.
    std::optional<RgbValue> outlineColor;
    // A proof and a plate per colour (separations.h) instead of the poster alone.
    std::optional<SeparationSettings> separations;
};

// The poster (24 bits; what carries the transparency mark's colour gets no shapes) as a file.
// SVG separations are several files, so only writeVectorFile makes them.
void writeVector(const Bitmap& poster, const VectorSettings& settings, ByteSink& sink);
std::vector<std::uint8_t> encodeVector(const Bitmap& poster, const VectorSettings& settings);
// Through a temporary file renamed into place when complete; a failed trace leaves nothing.
void writeVectorFile(const Bitmap& poster, const std::string& path, const VectorSettings& settings);

// ".svg" / ".pdf".
const char* vectorExtension(VectorFormat format);
// The format a name's last four characters (any case) name, if any.
std::optional<VectorFormat> vectorFormatOfName(const std::string& name);
// The name with the format's extension appended unless it ends in it already (any case).
std::string withVectorExtension(const std::string& name, VectorFormat format);

}  // namespace kamiro::vector
