/*
 * Asks the desktop's file manager over D-Bus to show an item and falls back to opening its parent
 * folder. show() sends the call and returns; the watcher's handler later reports success or, on an
 * error reply, goes through openParentFolder(), which is also the direct route when there is no
 * session bus.
 */
#include "FileReveal.h"

#include <Platform/Log/Log.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace vesperon::FileReveal {

namespace {

void openParentFolder(const QString& path, const std::function<void(Outcome)>& done, const FolderOpener& opener)
{
    // The path is split as text, so the item itself need not exist: for "/a/b.txt" only "/a" has
    // to be a folder.
    const QFileInfo item(path);
    const QFileInfo folder(item.absolutePath());
    Outcome outcome = Outcome::failed;
    if (folder.isDir() && opener(QUrl::fromLocalFile(folder.absoluteFilePath())))
        outcome = Outcome::folderOpened;
    else
        qCWarning(lcPlatform) << "file manager: the folder of" << path << "could not be opened";
    if (done)
        done(outcome);
}

} // namespace

bool openFolder(const QUrl& folder)
{
    // The check follows links, so a link to a folder passes, while a file or a remote URL is
    // refused before the desktop sees it.
    if (!folder.isLocalFile() || !QFileInfo(folder.toLocalFile()).isDir())
        return false;
    return QDesktopServices::openUrl(folder);
}

void show(const QString& path, std::function<void(Outcome)> done, FolderOpener opener)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // On this route `done` runs before show() returns, so a caller must be ready for it by then.
    if (!bus.isConnected()) {
        openParentFolder(absolute, done, opener);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The service takes URIs, not paths; full encoding turns a space into %20, for example.
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [absolute, done = std::move(done), opener = std::move(opener)](QDBusPendingCallWatcher* call) {
                         // The watcher has no parent, so its own handler frees it, deferred
                         // because it is still emitting the signal.
                         call->deleteLater();
                         const QDBusPendingReply<> reply = *call;
                         if (reply.isError()) {
                             qCInfo(lcPlatform)
                                 << "file manager did not show" << absolute << ":" << reply.error().message();
                             openParentFolder(absolute, done, opener);
                             return;
                         }
                         if (done)
                             done(Outcome::shownByFileManager);
                     });
}

} // namespace vesperon::FileReveal
