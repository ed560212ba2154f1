#pragma once
// The sheet every proof and plate is printed on: the artwork with a margin round it that holds
// the registration marks and the plate's line. Lengths are in points from the artwork's top left
// corner, y pointing down; the writers turn them into their own units.

#include <string>
#include <vector>

#include "vector/poster_colours.h"
#include "vector/separation_settings.h"

namespace kamiro::vector {

// Room round the artwork, in points: the marks sit in the middle of it and the line below them.
inline constexpr double kSheetMargin = 44.0;
inline constexpr double kMarkRadius = 6.0;
inline constexpr double kMarkArm = 10.0;  // from the centre to the end of each cross line
inline constexpr double kMarkLine = 0.5;
inline constexpr double kLineSize = 7.0;      // the line's type size
inline constexpr double kLineBaseline = 4.0;  // from the sheet's bottom edge
inline constexpr double kLineStart = 4.0;     // from the sheet's left edge

struct MarkCentre {
    double x = 0.0;
    double y = 0.0;
};

// The four registration marks: a circle with a cross, halfway out from the middle of each side.
std::vector<MarkCentre> registrationMarks(double artWidth, double artHeight);

// The line's type size on a sheet pageWidth points wide: smaller than kLineSize where the line
// would not fit, by Helvetica's widest average letter.
double lineSize(const std::string& line, double pageWidth);

// The line a sheet carries. place: 0 for the proof, else the plate's place in the printing order
// of count plates. width, height: the poster in pixels; dpi as the vector settings give it.
std::string sheetLine(const std::string& colourName, int place, int count,
                      const SeparationSettings& settings, int width, int height, int dpi);

}  // namespace kamiro::vector
