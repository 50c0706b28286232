#pragma once

class QWindow;

namespace vesperon {

// Gives a top-level window the keyboard focus without waiting for the display
// server. Qt's own activation on X11 ends in a round trip to the server, which
// right after a large window's first paint waits for the server to take in
// that paint (on a loaded Xvfb 150 to 250 ms of a frozen main thread). Here
// the focus request is only sent; the focus itself arrives later with the
// server's focus event, as it does after Qt's activation. Main thread.
namespace WindowActivation {

// Sends the request and returns true on X11; false where there is no such
// path (other platforms, a window not yet created), and nothing was sent.
bool requestWithoutWaiting(QWindow& window);

} // namespace WindowActivation

} // namespace vesperon
