#pragma once
// Sizes in the vector files as short decimals: no trailing zeros, no point for a whole number.

#include <cstdio>
#include <string>

namespace kamiro::vector {

// value with at most decimals places ("12.5", "3").
inline std::string shortDecimal(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') {
        s.pop_back();
    }
    return s;
}

}  // namespace kamiro::vector
