#include "DesktopNotice.h"

#include <Platform/Log/Log.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace vesperon::DesktopNotice {

bool show(const QString& summary, const QString& body, int waitMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcPlatform) << "no session bus: the notice was not shown on the desktop";
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (the server's default).
    call << QStringLiteral("Vesperon") << uint(0) << QString() << summary << body << QStringList() << QVariantMap()
         << int(-1);
    // Waited for in an event loop of its own rather than blocked on: the
    // answer is read however the bus delivers it, and never for longer than
    // waitMs (a desktop whose service hangs must not hold the start).
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, waitMs));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec();
    const QDBusPendingReply<uint> reply = watcher;
    if (!reply.isFinished() || reply.isError()) {
        qCInfo(lcPlatform) << "the desktop showed no notice:"
                           << (reply.isFinished() ? reply.error().message() : QStringLiteral("no answer"));
        return false;
    }
    return true;
}

} // namespace vesperon::DesktopNotice
