/*
 * Finds the neighbouring zoom level by searching the ascending kZoomSteps table from either end,
 * and words a scale as a rounded percentage.
 */
#include "zoom_steps.h"

#include <algorithm>
#include <cmath>

namespace kamiro {

namespace {
// A fitted scale that lies on a level within rounding counts as that level.
constexpr double kSameLevel = 1e-9;
}  // namespace

// The scale need not be a level itself: a fitted 0.4 steps in to 1/2.
double zoomStepIn(double scale) {
    const auto next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [scale](double step) {
        return step > scale * (1 + kSameLevel);
    });
    return next == kZoomSteps.end() ? scale : *next;
}

double zoomStepOut(double scale) {
    // Searched from the largest level down, so the first match is the nearest one below: 0.4 gives
    // 1/3.
    const auto next = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(), [scale](double step) {
        return step < scale * (1 - kSameLevel);
    });
    return next == kZoomSteps.rend() ? scale : *next;
}

QString zoomText(double scale, bool fitted) {
    // A fitted scale under 0.5 % would round to 0; it shows as 1 %.
    const long percent = std::max(1L, std::lround(scale * 100));
    const QString level = QString::number(percent) + QStringLiteral(" %");
    return fitted ? QStringLiteral("Fit (") + level + QStringLiteral(")") : level;
}

}  // namespace kamiro
