#pragma once

#include <Platform/Core/Error.h>

#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>

namespace vesperon {

// A top-level window of the desktop that the operator may capture.
struct DesktopWindow {
    // The X11 window identifier.
    std::uint32_t id = 0;
    QString title;
    // Its size in pixels.
    QSize pixelSize;
    // The program it belongs to (its window class), for the picker; may be empty.
    QString program{};

    bool operator==(const DesktopWindow&) const = default;
};

// The desktop could not be asked for its windows (no X display, e.g. on Wayland).
class DesktopWindowsError : public Error {
public:
    enum class Kind { noDisplay, unreadable };

    explicit DesktopWindowsError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString description() const override;

private:
    Kind m_kind;
};

// The windows of other applications on an X11 desktop: the window manager's
// client list (EWMH "_NET_CLIENT_LIST"), in its order, with their titles
// ("_NET_WM_NAME", else "WM_NAME"). Without a window manager, the mapped
// top-level windows that have a title. Windows of the given process
// ("_NET_WM_PID") are left out, so the program never offers its own windows.
//
// Uses a private X connection of its own for each call: any thread, blocks for
// one round of X requests.
namespace DesktopWindows {

// display: the X display name; empty for $DISPLAY. Throws DesktopWindowsError.
QList<DesktopWindow> list(qint64 excludedProcess, const QString& display = {});
// Leaving out the windows of every one of these processes (the program's and its output host's).
QList<DesktopWindow> list(const QList<qint64>& excludedProcesses, const QString& display = {});
// Whether the window exists now; false without a display.
bool exists(std::uint32_t window, const QString& display = {});

} // namespace DesktopWindows
} // namespace vesperon
