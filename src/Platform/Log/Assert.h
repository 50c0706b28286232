#pragma once

// Programmer errors: fatal in debug builds, logged in release builds so that
// nothing aborts in the middle of a service. The macro yields the condition,
// so the caller takes its safe fallback:
//     if (!VESPERON_ASSERT(index < count)) return {};
#define VESPERON_ASSERT(cond) (static_cast<bool>(cond) ? true : ::vesperon::assertionFailed(#cond, __FILE__, __LINE__))

namespace vesperon {
bool assertionFailed(const char* condition, const char* file, int line);
}
