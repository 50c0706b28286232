#pragma once

namespace vesperon {

// Lets the calling thread give way to the GUI thread: background work that
// burns CPU in bursts (video decoding for thumbnails) must not hold the GUI
// thread off a busy core. Under a real-time policy (a run under chrt) the
// thread leaves it for normal scheduling; either way it then runs at a higher
// nice value. Threads it starts afterwards inherit both.
// Any thread; applies to the calling thread only.
namespace ThreadPriority {

inline constexpr int kBackgroundNice = 5;

// False when the system refused; the thread then runs as before.
bool lowerCurrentThread();

// For the threads of a pool that does nothing but such work (a pool of its
// own), or a thread of its own: every job calls it (first, or once it has
// loaded what it needs); the thread is lowered by its first call and stays
// so, later calls cost nothing. Never on a shared pool's thread: the
// lowering outlives the job, and an unprivileged thread cannot take it back.
void lowerCurrentPoolThread();

} // namespace ThreadPriority
} // namespace vesperon
