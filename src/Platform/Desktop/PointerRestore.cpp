#include "PointerRestore.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace vesperon::PointerRestore {

bool restoreDefaultPointer(const QList<std::uint32_t>& x11Windows)
{
    if (x11Windows.isEmpty())
        return true;
    // xcb rather than Xlib: its connections are thread-safe and it installs no
    // global error handler that could disturb Qt's own connection.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    // Cursor None: the window shows its parent's pointer, the desktop's default.
    const std::uint32_t none = XCB_NONE;
    for (std::uint32_t window : x11Windows)
        xcb_change_window_attributes(connection, window, XCB_CW_CURSOR, &none);
    const bool delivered = xcb_flush(connection) > 0;
    xcb_disconnect(connection);
    return delivered;
}

} // namespace vesperon::PointerRestore
