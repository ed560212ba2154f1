#pragma once
// Size arithmetic on untrusted dimensions: every product that could overflow goes through here.

#include <cstddef>
#include <limits>

#include "errors.h"

namespace kamiro {

// a * b, or EOutOfMemory when the product does not fit a size_t.
inline std::size_t checkedMul(std::size_t a, std::size_t b) {
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) {
        throw EOutOfMemory();
    }
    return a * b;
}

inline std::size_t checkedMul(std::size_t a, std::size_t b, std::size_t c) {
    return checkedMul(checkedMul(a, b), c);
}

}  // namespace kamiro
