#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vesperon {

// Keeps the mouse pointer off the projected picture: hides it on an output
// display's window while it is over that output and shows it again when it
// leaves, when the output goes away and when the program quits. Each hide is
// undone by exactly one show. Because a stalled main thread would leave the
// pointer hidden for good, the hidden displays are also published behind a
// lock, so the watchdog can bring the pointers back from its own thread.
// Lives on the main thread; only emergencyShowAll may be called elsewhere.
class CursorConcealer : public QObject {
    Q_OBJECT

public:
    // A display's stable 32-bit identifier.
    using DisplayID = std::uint32_t;

    // How the pointer is hidden and shown on a display's output window (main
    // thread); the real one sets a blank cursor on the window.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual void hideCursor(DisplayID display, QWindow* window) = 0;
        virtual void showCursor(DisplayID display, QWindow* window) = 0;
        // Brings the window's own record in line after the watchdog already
        // showed the pointer behind Qt's back; the pointer stays visible.
        virtual void resetCursor(DisplayID display, QWindow* window) = 0;
        // The X11 window the watchdog may reach without Qt; none elsewhere.
        virtual std::optional<std::uint32_t> nativeWindow(QWindow* window) const = 0;
    };
    // Gives the pointer back on native windows without Qt (the watchdog's thread).
    using EmergencyRestore = std::function<void(const QList<std::uint32_t>& nativeWindows)>;

    // The program's one concealer, made on first use on the main thread; it
    // shows every pointer still hidden when the application is about to quit.
    static CursorConcealer& shared();

    // Empty arguments: the real window backend and the X11 restore.
    explicit CursorConcealer(std::unique_ptr<Backend> backend = nullptr, EmergencyRestore restore = {},
                             QObject* parent = nullptr);
    ~CursorConcealer() override;

    // The output window on a display (nullptr: none any more). On a hidden
    // display the old window shows the pointer again and the new one hides it.
    void setWindow(DisplayID display, QWindow* window);

    // Hides once: nothing when the display is already hidden.
    void hide(DisplayID display);
    // Shows the pointer only when this object had hidden it.
    void show(DisplayID display);
    void showAll();
    // Empties the set without showing anything: for after the watchdog's emergencyShowAll.
    void forgetAll();
    QSet<DisplayID> concealedDisplays() const { return m_hiddenDisplays; }

    // Whether the mouse is inside that rectangle of the virtual desktop.
    static bool pointerIsOver(const QRect& screenFrame);

    // Any thread, never waits on the main thread: takes the published set,
    // empties it and gives the pointer back on those displays' windows without
    // Qt. concealedDisplays() keeps naming them until forgetAll.
    QSet<DisplayID> emergencyShowAll();

private:
    void publish();

    std::unique_ptr<Backend> m_backend;
    EmergencyRestore m_restore;
    QHash<DisplayID, QPointer<QWindow>> m_windows;
    QSet<DisplayID> m_hiddenDisplays;

    // Shared with the watchdog's thread; held only to copy or swap, never during a cursor call.
    std::mutex m_publishedLock;
    QHash<DisplayID, QList<std::uint32_t>> m_published;
};

} // namespace vesperon
