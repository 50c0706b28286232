#pragma once

// Memory tests that watch the resident size of the test process.
//
// AddressSanitizer holds freed blocks in its quarantine, so the resident size
// of a sanitizer build grows without any leak; LeakSanitizer watches leaks in
// that build instead, and a memory test there checks its other conditions only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESPERON_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VESPERON_UNDER_ASAN)
#define VESPERON_UNDER_ASAN 1
#endif

namespace vesperon::test {

#ifdef VESPERON_UNDER_ASAN
constexpr bool residentSizeShowsLeaks = false;
#else
constexpr bool residentSizeShowsLeaks = true;
#endif

} // namespace vesperon::test
