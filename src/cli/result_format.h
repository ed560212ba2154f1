#pragma once
// What a result is written as: one of the picture formats, or a vector poster traced from the
// finished picture. Converts from SaveFormat, so raster-only callers need not know of vectors.

#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "io/picture_writer.h"
#include "vector/vector_poster.h"

namespace kamiro::cli {

struct ResultFormat {
    ResultFormat(SaveFormat format = SaveFormat::Png) : raster(format) {}  // NOLINT: on purpose
    explicit ResultFormat(vector::VectorSettings settings) : vector(settings) {}

    SaveFormat raster = SaveFormat::Png;
    std::optional<vector::VectorSettings> vector;
};

// As encodePicture and writePictureFile, for either kind; a vector is traced once the picture is
// finished.
EncodedPicture encodeResult(const Bitmap& view, const ResultFormat& format,
                            const FinishRowsThrough& finishRows = {});
bool writeResultFile(const Bitmap& view, const std::string& path, const ResultFormat& format,
                     const FinishRowsThrough& finishRows = {});

// The vector format for a result at target: a name ending in ".svg" or ".pdf" (any case) says
// which, else --svg or --pdf; none for a picture file.
std::optional<vector::VectorFormat> vectorFormatFor(const CliOptions& options,
                                                    const std::string& target);
// The vector settings the options give for a format; separations still need the poster's name.
vector::VectorSettings vectorSettingsFrom(const CliOptions& options, vector::VectorFormat format);
// Whether the options ask for vector results at all (-o with a vector name, --svg, --pdf).
bool tracesVectors(const CliOptions& options);

}  // namespace kamiro::cli
