#pragma once
// The order plates are printed in, lightest ink first, and the names they carry.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vector/poster_colours.h"

namespace kamiro::vector {

// CIELAB L* (0 to 100) of an sRGB colour under D65: the lightness an eye sees, from the colour's
// relative luminance alone.
double cieLightness(PixelColour colour);

// The positions of colours in order of falling L*; of two as light, the smaller RRGGBB first.
std::vector<std::size_t> lightestFirst(const std::vector<PixelColour>& colours);

// The colour's name from names, else "#RRGGBB".
std::string colourName(PixelColour colour, const std::map<PixelColour, std::string>& names);

// A colour's name as a piece of a file name: ASCII letters, digits, '-' and '_' and the bytes of
// UTF-8 characters beyond ASCII stay; every run of other characters (blanks, '#', '.', slashes
// and what file systems reserve) becomes one '_', none at either end, and the piece is cut to 64
// bytes at a character's start. "#1F3A93" gives "1F3A93", "Warm Red / 2" gives "Warm_Red_2"; a
// name with nothing left gives "colour".
std::string fileNamePiece(std::string_view name);

}  // namespace kamiro::vector
