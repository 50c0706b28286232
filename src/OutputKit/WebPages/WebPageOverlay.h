#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWindow;

namespace vesperon {

// The web page shown over the audience output, as the output window controller
// drives it: the address, the window it lies over, whether it is seen, and
// how often its still picture is refreshed. The web engine's host implements
// it in a module of its own, so that the outputs do not link the web engine.
// Main thread only.
class WebPageOverlay {
public:
    virtual ~WebPageOverlay() = default;

    // The page to show; none unloads it. The same address again does nothing.
    virtual void setURL(const std::optional<QUrl>& url) = 0;
    // Lies exactly over that window, above it; none: over nothing.
    virtual void attach(QWindow* window) = 0;
    // Forgets the window it lies over; the page stays loaded.
    virtual void detach() = 0;
    // Fades in or out over fadeSeconds (0: at once); the page keeps running while hidden.
    virtual void setVisible(bool visible, double fadeSeconds) = 0;
    // Fast still pictures (each second instead of each five seconds).
    virtual void setSnapshotting(bool fast) = 0;
    virtual void reload() = 0;

    // The page at that address is not shown and will not be until it is set
    // or reloaded again (its address was refused, or what showed it stopped);
    // the reason is the operator's text.
    std::function<void(const std::optional<QUrl>& url, const QString& reason)> onFailed;
};

} // namespace vesperon
