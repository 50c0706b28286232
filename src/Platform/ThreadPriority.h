#pragma once

namespace vesperon {

// Lets the calling thread give way to the GUI thread: background work that
// burns CPU in bursts (video decoding for thumbnails) must not hold the GUI
// thread off a busy core. Under a real-time policy (a run under chrt) the
// thread drops below the process's priority; under normal scheduling it runs
// at a higher nice value. Threads it starts afterwards inherit both.
// Any thread; applies to the calling thread only.
namespace ThreadPriority {

inline constexpr int kBackgroundNice = 5;

// False when the system refused; the thread then runs as before.
bool lowerCurrentThread();

} // namespace ThreadPriority
} // namespace vesperon
