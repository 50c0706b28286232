#pragma once

// Memory tests that watch the resident size of the test process.
//
// AddressSanitizer holds freed blocks in its quarantine, so the resident size
// of a sanitizer build grows without any leak; LeakSanitizer watches leaks in
// that build instead, and a memory test there checks its other conditions only.

#include <Platform/Core/Sanitizers.h>

namespace vesperon::test {

constexpr bool residentSizeShowsLeaks = !underAddressSanitizer;

} // namespace vesperon::test
