#pragma once
// Separations of a poster for printing one ink at a time: a proof in colour, then each colour's
// plate in solid black (a film positive), lightest colour first by CIELAB L*. Every sheet has the
// artwork in the same place, the same registration marks in the margin round it and a line
// naming the sheet. With a trap, each plate reaches that far under every darker colour next to
// it, never under a lighter one and never past the picture's edge: its outline is stroked twice
// the trap wide, clipped to the shapes of the darker colours it touches.

#include <optional>
#include <string>

#include "io/byte_sink.h"
#include "platform/bitmap.h"
#include "vector/vector_poster.h"

namespace kamiro::vector {

// One PDF: the proof page, then a page per plate. settings.separations must be set.
void writeSeparationsPdf(const Bitmap& poster, const VectorSettings& settings, ByteSink& sink);

// The files at path: a PDF as above, or an SVG proof at path and each plate beside it (see
// plateFileName), every file through a temporary one renamed into place.
void writeSeparationFiles(const Bitmap& poster, const std::string& path,
                          const VectorSettings& settings);

// "poster-1-Warm_Red.svg" for the first plate, named "Warm Red", of the proof "poster.svg": the
// proof's name without ".svg" (any case), the plate's place and fileNamePiece of its name.
std::string plateFileName(const std::string& proofPath, int place, const std::string& colourName);
// A file already beside the SVG proof at proofPath that a plate's name could take, such as
// "poster-3-anything.svg", if there is one; the colours are known only once the poster is made.
std::optional<std::string> existingPlateFile(const std::string& proofPath);

}  // namespace kamiro::vector
