#pragma once
// Whether this build runs under AddressSanitizer, which reserves terabytes of address space at
// start: a limit on a process's address space cannot be used there.

namespace kamiro {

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

}  // namespace kamiro
