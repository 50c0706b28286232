#pragma once

#include <QList>

#include <cstdint>

namespace vesperon {

// Brings back the pointer that the program hid on its own X11 windows, without
// the main thread: a private connection to the X server gives each window the
// default pointer again. The watchdog's last resort when the main thread
// stalls with the pointer hidden. Callable from any thread: touches no Qt
// object, takes no lock of ours. On Wayland and without a display it does
// nothing, because there a client cannot change another connection's pointer.
namespace PointerRestore {

// True when the X server took the requests; false without an X display.
bool restoreDefaultPointer(const QList<std::uint32_t>& x11Windows);

} // namespace PointerRestore
} // namespace vesperon
