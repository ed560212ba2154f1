#pragma once
// What a set of separations is asked for: a proof of the poster, then one plate per colour in
// solid black, lightest first, each on a sheet with the same registration marks and a line
// naming the plate.

#include <map>
#include <string>

#include "vector/poster_colours.h"

namespace kamiro::vector {

// The widest trap asked for, in points: wider ones would swallow the shapes of small posters.
inline constexpr double kMostTrap = 10.0;

struct SeparationSettings {
    // Points by which each colour's plate grows under the darker colours it borders.
    double trap = 0.0;
    // The poster's file name, printed on every sheet.
    std::string posterName;
    // The name printed for a colour (from a palette file); "#RRGGBB" for one not named here.
    std::map<PixelColour, std::string> colourNames;
};

}  // namespace kamiro::vector
