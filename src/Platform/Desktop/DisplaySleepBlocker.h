#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vesperon {

// Keeps the screen saver and display sleep away while the program projects.
// hold() and release() pair up; holding twice holds once. The real blocker
// asks the desktop's freedesktop screen-saver service over D-Bus; a desktop
// without that service is logged once and otherwise ignored: the projection
// goes on, the display may then blank on its own timer. Main thread; never
// waits for the bus.
class DisplaySleepBlocker {
public:
    virtual ~DisplaySleepBlocker() = default;
    virtual void hold(const QString& reason) = 0;
    virtual void release() = 0;
    virtual bool isHeld() const = 0;

    // The org.freedesktop.ScreenSaver blocker on the session bus.
    static std::unique_ptr<DisplaySleepBlocker> screenSaver();
};

// The D-Bus blocker. The cookie of an inhibition arrives later than the
// request; a release asked for in between is carried out when it arrives.
class ScreenSaverBlocker final : public QObject, public DisplaySleepBlocker {
    Q_OBJECT

public:
    explicit ScreenSaverBlocker(QObject* parent = nullptr);
    ~ScreenSaverBlocker() override;

    void hold(const QString& reason) override;
    void release() override;
    bool isHeld() const override { return m_wanted; }
    // The desktop granted the inhibition and it is still in force.
    bool isInhibiting() const { return m_cookie.has_value(); }
    // A request is on its way to the desktop.
    bool isWaitingForReply() const { return m_pending; }

private:
    void uninhibit(quint32 cookie);

    bool m_wanted = false;
    bool m_pending = false;
    std::optional<quint32> m_cookie;
};

} // namespace vesperon
