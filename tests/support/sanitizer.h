#pragma once
// Whether this build runs under AddressSanitizer, which reserves terabytes of address space at
// start: tests that limit a process's address space cannot run there.

namespace kamiro::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace kamiro::testing
