#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer, which reserve terabytes of
// address space at start: tests that limit a process's address space cannot run there.

#include "platform/sanitizer.h"

namespace kamiro::testing {

inline constexpr bool kSanitized = kamiro::kSanitized;

}  // namespace kamiro::testing
