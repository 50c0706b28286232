#pragma once

// Whether this build runs under AddressSanitizer (clang's or gcc's). Its
// shadow memory reserves terabytes of address space, its quarantine keeps
// freed blocks resident and its allocator replaces glibc's, so address-space
// limits, resident sizes and allocator arenas mean something else there.
namespace vesperon {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif
#else
inline constexpr bool underAddressSanitizer = false;
#endif

} // namespace vesperon
