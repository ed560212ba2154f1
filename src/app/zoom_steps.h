#pragma once
// The view's zoom levels: from 1/32 to 32 times, whole numbers above 100 % so that every picture
// pixel is a square of whole screen pixels.

#include <QString>
#include <array>

namespace kamiro {

inline constexpr std::array<double, 20> kZoomSteps{
    1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3,
    1.0,      2.0,      3.0,      4.0,      6.0,     8.0,     12.0,    16.0,    24.0,    32.0};

// The next level above (below) scale; scale itself at the largest (smallest) level.
double zoomStepIn(double scale);
double zoomStepOut(double scale);

// The zoom field's text: "25 %", or "Fit (9 %)" while the picture is fitted.
QString zoomText(double scale, bool fitted);

}  // namespace kamiro
