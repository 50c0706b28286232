#include "LibraryStore.h"

#include "ServiceKitLog.h"

#include <MediaKit/FutureHandoff.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

#include <algorithm>

namespace vesperon {

LibraryStore::LibraryStore(QUrl songsFolder, QObject* parent) : QObject(parent), m_songsFolder(std::move(songsFolder))
{
}

QString LibraryStore::standardizedPath(const QUrl& url)
{
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

QList<LibraryItemInfo> LibraryStore::index(const QString& folder)
{
    QStringList patterns;
    for (const QString& extension : SongLoader::songExtensions())
        patterns << QStringLiteral("*.") + extension;
    QList<LibraryItemInfo> infos;
    QDirIterator it(folder, patterns, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        infos.append({path, QUrl::fromLocalFile(path), QFileInfo(path).completeBaseName()});
    }
    std::sort(infos.begin(), infos.end(), [](const LibraryItemInfo& a, const LibraryItemInfo& b) {
        return a.title.localeAwareCompare(b.title) < 0 || (a.title == b.title && a.id < b.id);
    });
    return infos;
}

void LibraryStore::reload()
{
    if (m_isLoading) {
        m_rescanAgain = true;
        return;
    }
    m_isLoading = true;
    emit isLoadingChanged();
    const QString folder = m_songsFolder.toLocalFile();
    whenFinished(this, QtConcurrent::run([folder] { return index(folder); }),
                 [this](const QList<LibraryItemInfo>& infos) { publish(infos); });
}

void LibraryStore::publish(const QList<LibraryItemInfo>& infos)
{
    // Items that stay keep their identity, so an open song stays the same object.
    QHash<QString, LibraryItemPtr> previous;
    for (const LibraryItemPtr& item : std::as_const(m_items))
        previous.insert(item->info.id, item);
    QList<LibraryItemPtr> items;
    items.reserve(infos.size());
    for (const LibraryItemInfo& info : infos) {
        LibraryItemPtr kept = previous.value(info.id);
        if (kept && kept->info == info)
            items.append(kept);
        else
            items.append(std::make_shared<LibraryItem>(info));
    }
    m_items = items;
    m_hasPublished = true;
    m_isLoading = false;
    emit itemsChanged();
    emit isLoadingChanged();
    emit published();
    if (m_rescanAgain) {
        m_rescanAgain = false;
        reload();
    }
}

void LibraryStore::startWatching()
{
    m_watcher = std::make_unique<QFileSystemWatcher>();
    const QString folder = m_songsFolder.toLocalFile();
    if (!QFileInfo::exists(folder) || !m_watcher->addPath(folder))
        qCInfo(lcServiceKit) << "songs folder" << folder << "cannot be watched";
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &LibraryStore::reload);
}

LibraryItemPtr LibraryStore::item(const QUrl& url) const
{
    const QString path = standardizedPath(url);
    for (const LibraryItemPtr& item : m_items)
        if (item->info.id == path || standardizedPath(item->info.url) == path)
            return item;
    return nullptr;
}

// MARK: empty songs, counted for the media storage tab

bool LibraryStore::isEmptySong(const QUrl& url)
{
    SongPtr song;
    try {
        song = SongLoader::load(url);
    } catch (const vesperon::Error&) {
        // A file that cannot be read is not known to be empty.
        return false;
    }
    if (!song)
        return false;
    for (const SlidePtr& slide : song->slides()) {
        if (!slide->combinedText().trimmed().isEmpty() || !slide->pictures().isEmpty())
            return false;
    }
    return true;
}

void LibraryStore::countEmpty()
{
    QList<QUrl> urls;
    urls.reserve(m_items.size());
    for (const LibraryItemPtr& item : std::as_const(m_items))
        urls.append(item->info.url);
    const quint64 generation = ++m_emptyCountGeneration;
    whenFinished(this, QtConcurrent::run([urls] {
                     return int(
                         std::count_if(urls.begin(), urls.end(), [](const QUrl& url) { return isEmptySong(url); }));
                 }),
                 [this, generation](int count) {
                     if (generation != m_emptyCountGeneration || m_emptyCount == count)
                         return;
                     m_emptyCount = count;
                     emit emptyCountChanged();
                 });
}

} // namespace vesperon

#include "moc_LibraryStore.cpp"
