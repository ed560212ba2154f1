#pragma once
// Whether this build runs under AddressSanitizer, which reserves terabytes of address space at
// start: tests that limit a process's address space cannot run there.

#include "platform/sanitizer.h"

namespace kamiro::testing {

inline constexpr bool kAddressSanitizer = kamiro::kAddressSanitizer;

}  // namespace kamiro::testing
