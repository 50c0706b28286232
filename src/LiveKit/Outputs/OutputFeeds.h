#pragma once

#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Broadcast/NDIError.h>

#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

struct SlideTheme;

// The program's feeds beside the display windows: the share window, the
// broadcast window, the NDI source and the web-page host. Main thread only;
// the callbacks are raised on it and installed by the live controller.
class OutputFeeds {
public:
    virtual ~OutputFeeds() = default;

    // Opens the share window with the theme, or restyles and fronts the open one.
    virtual void showShareWindow(const SlideTheme& theme) = 0;
    // Closes it from the program's side; onShareWindowClosed is not raised.
    virtual void hideShareWindow() = 0;
    // Opens the broadcast window with the style, or restyles and fronts the open one.
    virtual void showBroadcastWindow(const BroadcastStyle& style) = 0;
    // Closes it from the program's side; onBroadcastWindowClosed is not raised.
    virtual void hideBroadcastWindow() = 0;
    // Restyles the broadcast displays, the broadcast window and the NDI picture.
    virtual void setBroadcastStyle(const BroadcastStyle& style) = 0;
    // None when sending started or was already running; the runtime's loading
    // error otherwise. Failures of a running sender arrive through onNDIFailed.
    virtual std::optional<NDIError> startNDI(const BroadcastStyle& style) = 0;
    virtual void stopNDI() = 0;

    // The web-page host: the page to load (none unloads it), and fast
    // snapshots while the page is live or staged.
    virtual void setWebPage(const std::optional<QUrl>& url) = 0;
    virtual void setWebPageSnapshotting(bool fast) = 0;

    std::function<void()> onShareWindowClosed;
    std::function<void()> onBroadcastWindowClosed;
    std::function<void(const NDIError& error)> onNDIFailed;
    // The page at that address could not be shown and is off the outputs;
    // the reason is for the operator.
    std::function<void(const std::optional<QUrl>& url, const QString& reason)> onWebPageFailed;
};

} // namespace vesperon
