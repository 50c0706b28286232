#include "WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace vesperon {

bool WindowActivation::requestWithoutWaiting(QWindow& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window.handle())
        return false;
    xcb_connection_t* connection = x11->connection();
    // Focus set directly, as Qt does where the window manager offers no
    // activation message: naming the window manager's message would need the
    // atom, and interning it is itself a round trip.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window.winId()), XCB_CURRENT_TIME);
    return xcb_flush(connection) > 0;
}

} // namespace vesperon
