/*
 * Works out what surrounds the artwork on a sheet: where the marks go, what the line says and how
 * large its type may be.
 */
#include "vector/plate_sheet.h"

#include <algorithm>
#include <cstdio>

namespace kamiro::vector {

namespace {

std::string printedSize(int width, int height, int dpi) {
    // Without a dpi a pixel is a point, as the PDF has it.
    const double perInch = dpi > 0 ? dpi : 72.0;
    char text[96];
    // 3000 pixels at 300 dpi are 10 inches, printed as 254.0 mm.
    std::snprintf(text, sizeof text, "%d x %d px, %.1f x %.1f mm", width, height,
                  width * 25.4 / perInch, height * 25.4 / perInch);
    return text;
}

}  // namespace

double lineSize(const std::string& line, double pageWidth) {
    constexpr double kLetterWidth = 0.6;  // of the type size
    // A line of 100 bytes on a page 300 points wide gets 292 / 60, about 4.9 points. Counting at
    // least one byte avoids dividing by zero for an empty line.
    const double fits =
        (pageWidth - 2 * kLineStart) / (kLetterWidth * std::max<std::size_t>(line.size(), 1));
    return std::min(kLineSize, fits);
}

std::vector<MarkCentre> registrationMarks(double artWidth, double artHeight) {
    // Half the margin, 22 points, puts the centres outside the artwork, hence the negative
    // coordinates at the top and left.
    const double out = kSheetMargin / 2;
    return {{artWidth / 2, -out},
            {artWidth + out, artHeight / 2},
            {artWidth / 2, artHeight + out},
            {-out, artHeight / 2}};
}

std::string sheetLine(const std::string& colourName, int place, int count,
                      const SeparationSettings& settings, int width, int height, int dpi) {
    const std::string what = place == 0 ? "Proof, " + std::to_string(count) + " colours"
                                        : colourName + ", plate " + std::to_string(place) + " of " +
                                              std::to_string(count);
    return what + " - " + settings.posterName + " - " + printedSize(width, height, dpi);
}

}  // namespace kamiro::vector
