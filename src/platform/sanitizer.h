#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer. Both reserve terabytes of
// address space at start, so a limit on a process's address space cannot be used there; both run
// several times slower and make system calls of their own.

namespace kamiro {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace kamiro
