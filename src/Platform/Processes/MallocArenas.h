#pragma once

namespace vesperon {

// Bounds how many heaps (arenas) the C library's allocator keeps for the
// program's threads.
//
// Why: glibc gives threads that meet on a busy heap arenas of their own, up to
// eight per core, and frees memory back into the arena it came from, where it
// stays. Video playback allocates large blocks on many threads (streaming,
// decoding, converting, rendering), each a different one over a service, so
// every background change left its blocks in yet another arena: resident size
// nearly doubled over seventy changes, and stayed level at two arenas.
//
// Call first thing in main(), before any thread starts: threads that already
// have an arena keep it. A bound the environment sets (MALLOC_ARENA_MAX) wins.
// Main thread.
namespace MallocArenas {

inline constexpr int kArenaLimit = 2;

// False when the environment sets its own bound or the allocator refused.
bool bound();

// Gives the memory the heaps hold freed back to the system, a few seconds
// after the last call (on a background thread). A retired video player frees
// hundreds of megabytes of frames and pipeline buffers, which glibc keeps in
// its heaps as free space it may reuse or not: resident size then crept up by
// the size of another player over a service of background changes. Calls
// while one is pending join it. Main thread.
void giveBackFreedSoon();
inline constexpr int kGiveBackDelayMs = 3000;

} // namespace MallocArenas
} // namespace vesperon
