/*
 * Asks the desktop portal over the session bus whether animations are on, and passes the opposite
 * to the caller's callback. ask() returns without waiting; when the reply arrives, its handler
 * unwraps it with animationsEnabled(). Without a bus, on an error or timeout, or for a value of
 * another type, the callback is not called and the caller's own default stands.
 */
#include "DesktopMotion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vesperon::DesktopMotion {

std::optional<bool> animationsEnabled(const QVariant& reply)
{
    QVariant value = reply;
    // A reply wrapped deeper than this is not the setting.
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    // The type must be exactly bool; toBool() alone would also convert numbers and strings.
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return value.toBool();
}

void ask(QObject* context, std::function<void(bool reduced)> reduced)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage read = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    read << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // A portal that is slow to start must not hold anything up: the grid moves until it answers.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 5000), context);
    // With context as parent and receiver, destroying it first also drops the watcher and the
    // callback.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, reduced = std::move(reduced)](QDBusPendingCallWatcher*) {
                         watcher->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *watcher;
                         if (reply.isError())
                             return;
                         const std::optional<bool> enabled =
                             animationsEnabled(QVariant::fromValue(reply.argumentAt<0>()));
                         if (enabled)
                             reduced(!*enabled);
                     });
}

} // namespace vesperon::DesktopMotion
