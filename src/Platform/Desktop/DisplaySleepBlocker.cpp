/*
 * Keeps the display awake by asking the session bus for an inhibition and giving its cookie back
 * later. What the caller wants (m_wanted) is tracked apart from what the desktop has granted
 * (m_cookie) and from a request still under way (m_pending). The reply handler brings them
 * together: it keeps the cookie if the hold still stands and returns it at once otherwise.
 */
#include "DisplaySleepBlocker.h"

#include <Platform/Log/Log.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vesperon {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

std::unique_ptr<DisplaySleepBlocker> DisplaySleepBlocker::screenSaver()
{
    return std::make_unique<ScreenSaverBlocker>();
}

ScreenSaverBlocker::ScreenSaverBlocker(QObject* parent) : QObject(parent) {}

ScreenSaverBlocker::~ScreenSaverBlocker()
{
    // The bus drops a dead client's inhibitions too; this is the tidy way.
    if (m_cookie)
        uninhibit(*m_cookie);
}

void ScreenSaverBlocker::hold(const QString& reason)
{
    if (m_wanted)
        return;
    m_wanted = true;
    // A hold, a release and another hold before the answer send one Inhibit only; the handler then
    // finds m_wanted set and keeps that cookie.
    if (m_cookie || m_pending)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatform) << "no session bus: the display may go to sleep while projecting";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Vesperon") << reason;
    m_pending = true;
    // As a child of the blocker the watcher is destroyed with it, so the handler can't run on a
    // blocker that is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_pending = false;
        const QDBusPendingReply<quint32> reply = *finished;
        if (reply.isError()) {
            qCWarning(lcPlatform) << "screen saver not inhibited:" << reply.error().name() << reply.error().message();
            return;
        }
        if (m_wanted)
            m_cookie = reply.value();
        else
            uninhibit(reply.value());
    });
}

void ScreenSaverBlocker::release()
{
    if (!m_wanted)
        return;
    m_wanted = false;
    if (m_cookie) {
        uninhibit(*m_cookie);
        m_cookie.reset();
    }
}

void ScreenSaverBlocker::uninhibit(quint32 cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    // The answer isn't waited for or looked at.
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace vesperon

#include "moc_DisplaySleepBlocker.cpp"
