/*
 * Keeps the list of media found in the store folder and the linked folders in step with the disk.
 * A scan runs on the background pool; finishRescan then swaps in the new items and adjusts the
 * folder watches, and a change reported by a watch comes back through a short timer as another
 * scan. Linking, importing and moving do not edit the item list themselves but rely on rescan() to
 * bring it up to date. The scanned folders are derived from the store root and the linked folders,
 * so they are rebuilt when the links change.
 */
#include "MediaLibrary.h"

#include "FileMover.h"
#include <MediaKit/Playback/FutureHandoff.h>
#include "MediaCopier.h"
#include "MediaKeys.h"
#include <MediaKit/MediaKitLog.h>
#include "MediaPaths.h"
#include "MediaScanner.h"
#include "VesperonStore.h"

#include <Platform/Processes/ProcessPools.h>
#include <SongKit/Text/HangulSearch.h>

#include <Platform/Settings/Settings.h>

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent>

namespace vesperon {
namespace {

const QString kUnsupported = QStringLiteral("지원하지 않는 형식");
const QString kAlreadyInStore = QStringLiteral("이미 저장소에 있음");

// One spelling for every watched path. The watch lists are compared as plain strings, so
// "/media/a/" and "/media/a" must come out the same.
QString folderKey(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

MediaLibrary::MediaLibrary(QObject* parent) : QObject(parent)
{
    m_rescanDebounce.setSingleShot(true);
    m_rescanDebounce.setInterval(kRescanDebounceMs);
    connect(&m_rescanDebounce, &QTimer::timeout, this, &MediaLibrary::rescan);
    // Goes through the timer rather than straight to rescan(), since copying many files into a
    // folder reports many changes.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &MediaLibrary::scheduleRescan);
}

MediaLibrary::~MediaLibrary() = default;

void MediaLibrary::setSearchQuery(const QString& query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryChanged();
}

void MediaLibrary::rescan()
{
    // One scan at a time. Requests that arrive meanwhile collapse into a single flag: three calls
    // during a scan cause one further scan, which starts after the current one and so sees what
    // prompted them.
    if (m_isRescanRunning) {
        m_rescanAgain = true;
        return;
    }
    m_isRescanRunning = true;
    setIsScanning(true);

    // The worker gets its own copies of the folder list and the context, so m_folders may change
    // while it reads the disk. Whoever changes the list calls rescan() afterwards, which then
    // queues the follow-up scan.
    const QList<QUrl> folders = m_folders;
    const MediaScanner::ScanContext context = MediaScanner::currentContext();
    whenFinished(this,
                 QtConcurrent::run(&ProcessPools::background(),
                                   [folders, context] {
                                       return ScanOutcome{
                                           MediaScanner::scanFolders(folders, context),
                                           MediaScanner::storeSubfolders(kWatchedSubfolderLimit, context)};
                                   }),
                 [this](const ScanOutcome& outcome) { finishRescan(outcome); });
}

void MediaLibrary::finishRescan(const ScanOutcome& outcome)
{
    // The running flag is still set here, so a listener to itemsChanged that asks for a rescan
    // only queues one.
    setItems(outcome.items);
    reconcileWatchers(outcome.subfolders);
    m_isRescanRunning = false;
    emit rescanFinished();
    // The scanning state is left on between a scan and its queued follow-up, so listeners see one
    // continuous scan.
    if (m_rescanAgain) {
        m_rescanAgain = false;
        rescan();
    } else {
        setIsScanning(false);
    }
}

QList<MediaItem> MediaLibrary::itemsIn(const QUrl& folder) const
{
    QList<MediaItem> result;
    for (const MediaItem& item : m_items) {
        if (MediaPaths::isInside(item.url, folder))
            result.append(item);
    }
    return result;
}

QList<MediaItem> MediaLibrary::itemsOn(Shelf shelf) const
{
    QList<MediaItem> result;
    const QString root = storeFolder().toLocalFile();
    for (const MediaItem& item : m_items) {
        // The first shelf whose folder holds the file; read once for the whole list.
        for (Shelf candidate : MediaShelves::allCases()) {
            // The separator and the full folder name form the path to test. A file in the store
            // but under no shelf folder matches none and appears in no shelf's list.
            if (MediaPaths::isInside(item.id, root + QLatin1Char('/') + MediaShelves::folderName(candidate))) {
                if (candidate == shelf)
                    result.append(item);
                break;
            }
        }
    }
    return result;
}

QList<MediaItem> MediaLibrary::itemsOfKind(MediaCue::Kind kind) const
{
    QList<MediaItem> result;
    for (const MediaItem& item : m_items) {
        if (item.kind == kind)
            result.append(item);
    }
    return result;
}

QList<MediaItem> MediaLibrary::storeItems() const
{
    return itemsIn(storeFolder());
}

QList<MediaItem> MediaLibrary::searchResults() const
{
    const auto query = HangulSearch::Query::make(m_searchQuery);
    // Without a usable query the list stays unfiltered instead of coming back empty.
    if (!query)
        return m_items;
    QList<MediaItem> result;
    for (const MediaItem& item : m_items) {
        // Names read from disk may be decomposed Hangul (as macOS writes them);
        // composed, their syllables also answer to initial consonants.
        if (query->matches(HangulSearch::prepared(item.name.normalized(QString::NormalizationForm_C))))
            result.append(item);
    }
    return result;
}

bool MediaLibrary::isMissing(const QUrl& folder) const
{
    const QString path = folder.toLocalFile();
    return !QFileInfo::exists(path);
}

bool MediaLibrary::mediaRootIsMissing() const
{
    return VesperonStore::mediaRootIsMissing();
}

bool MediaLibrary::ensureStoreExists()
{
    return VesperonStore::ensureExists();
}

QUrl MediaLibrary::storeFolder()
{
    return VesperonStore::mediaRoot();
}

QUrl MediaLibrary::storeSubfolder(Shelf shelf)
{
    return QUrl::fromLocalFile(storeFolder().toLocalFile() + QLatin1Char('/') + MediaShelves::folderName(shelf));
}

bool MediaLibrary::isInStore(const QUrl& url)
{
    return MediaPaths::isInside(url, storeFolder());
}

// Nothing for a file outside the store, and also for one in the store that lies under no shelf
// folder.
std::optional<MediaLibrary::Shelf> MediaLibrary::shelf(const QUrl& url)
{
    const QString root = storeFolder().toLocalFile();
    const QString path = url.toLocalFile();
    for (Shelf candidate : MediaShelves::allCases()) {
        if (MediaPaths::isInside(path, root + QLatin1Char('/') + MediaShelves::folderName(candidate)))
            return candidate;
    }
    return std::nullopt;
}

void MediaLibrary::loadFolders()
{
    VesperonStore::ensureExists();
    // Asked first: a remove writes the settings file through, and this runs at every start.
    if (Settings::contains(MediaKeys::retiredFolders) && !Settings::remove(MediaKeys::retiredFolders))
        qCDebug(lcMediaKit) << "the retired key" << MediaKeys::retiredFolders.name() << "stays in the settings for now";

    // The settings file cannot tell a one-element list from a plain string;
    // the key reads both as a list.
    QList<QUrl> linked;
    for (const QString& path : Settings::get(MediaKeys::linkedFolders))
        linked.append(QUrl::fromLocalFile(path));
    // The order matters: rebuildFolders reads the linked folders, and rescan copies the rebuilt
    // list when it starts.
    setLinkedFolders(linked);
    rebuildFolders();
    rescan();
}

void MediaLibrary::linkFolder(const QUrl& folder)
{
    const QString path = folder.toLocalFile();
    // toLocalFile() is empty for a URL that is not a local file, so those are turned away here as
    // well.
    if (path.isEmpty())
        return;
    // Made absolute and cleaned before it is compared and saved: "/media/a/../b/" is kept as
    // "/media/b". Symbolic links in the path are not resolved.
    const QUrl standardized = QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // The store is already the first scanned folder; linking it too would put it in the list
    // twice.
    if (MediaPaths::same(standardized, storeFolder()))
        return;
    for (const QUrl& linked : std::as_const(m_linkedFolders)) {
        if (MediaPaths::same(linked, standardized))
            return;
    }
    QList<QUrl> linked = m_linkedFolders;
    linked.append(standardized);
    setLinkedFolders(linked);
    saveLinkedFolders();
    rebuildFolders();
    rescan();
}

void MediaLibrary::unlinkFolder(const QUrl& folder)
{
    QList<QUrl> linked = m_linkedFolders;
    linked.removeIf([&folder](const QUrl& url) { return MediaPaths::same(url, folder); });
    setLinkedFolders(linked);
    const QString key = folderKey(folder);
    // Dropped at once instead of waiting for reconcileWatchers, which runs only when the next scan
    // has finished; until then, changes in the unlinked folder would still trigger rescans.
    if (m_watcher.directories().contains(key))
        m_watcher.removePath(key);
    saveLinkedFolders();
    rebuildFolders();
    rescan();
}

QStringList MediaLibrary::watchedFolders() const
{
    return m_watcher.directories();
}

// Lasts until the next scan finishes, because reconcileWatchers then adds the wanted folders
// again.
void MediaLibrary::stopWatching()
{
    const QStringList watched = m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
}

// Applies only the difference between the wanted and the current watches. With A and B wanted and
// B and C watched, C is removed, A is added and B is never interrupted. The roots come from the
// current m_folders, the subfolders from the scan that just ended.
void MediaLibrary::reconcileWatchers(const QList<QUrl>& subfolders)
{
    QStringList wanted;
    for (const QUrl& url : std::as_const(m_folders))
        wanted.append(folderKey(url));
    for (const QUrl& url : subfolders)
        wanted.append(folderKey(url));

    const QStringList watched = m_watcher.directories();
    QStringList unwanted;
    for (const QString& path : watched) {
        if (!wanted.contains(path))
            unwanted.append(path);
    }
    if (!unwanted.isEmpty())
        m_watcher.removePaths(unwanted);

    // QFileSystemWatcher stops watching a folder once it is deleted, so one that was created again
    // is missing from the watched list and gets its watch back here.
    for (const QString& path : std::as_const(wanted)) {
        // A folder that cannot be watched now (disk away) is tried after the next scan.
        if (!watched.contains(path) && QFileInfo(path).isDir())
            m_watcher.addPath(path);
    }
}

void MediaLibrary::scheduleRescan()
{
    // Every change pushes the rescan back: a burst ends in one rescan.
    m_rescanDebounce.start();
}

void MediaLibrary::saveLinkedFolders() const
{
    QStringList paths;
    for (const QUrl& url : m_linkedFolders)
        paths.append(url.toLocalFile());
    if (!Settings::set(MediaKeys::linkedFolders, paths))
        qCWarning(lcMediaKit) << "linked folders kept for this run only: the settings could not store them";
}

// Sorts out unusable files and fixes every destination before any copying starts, then hands the
// whole batch to a worker. The result lists skipped files first, followed by copies that failed,
// each with its reason.
QFuture<MediaLibrary::ImportResult> MediaLibrary::importIntoStore(const QList<QUrl>& urls, std::optional<Shelf> shelf)
{
    VesperonStore::ensureExists();
    ImportResult result;
    QList<MediaCopier::CopyJob> jobs;
    QStringList reserved;
    const QUrl root = storeFolder();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || !MediaCue::isSupported(url)) {
            result.skipped.append({url, kUnsupported});
            continue;
        }
        if (MediaPaths::isInside(url, root)) {
            result.skipped.append({url, kAlreadyInStore});
            continue;
        }
        const Shelf target = MediaShelves::choose(shelf, MediaCue::kindOf(url));
        const QUrl destination =
            MediaCopier::uniqueDestination(storeSubfolder(target).toLocalFile(), url, m_reservedDestinations);
        const QString key = MediaPaths::normalized(destination);
        // The promised file is not on disk yet, so only this set keeps its name taken. Two sources
        // called clip.mp4 from different folders thus become clip.mp4 and "clip 2.mp4", also
        // across imports that overlap.
        m_reservedDestinations.insert(key);
        reserved.append(key);
        jobs.append({url, destination});
    }
    // Nothing was reserved or counted in this case, so the skipped files can be reported at once.
    if (jobs.isEmpty())
        return QtFuture::makeReadyFuture(result);

    const int jobCount = int(jobs.size());
    setImportsInFlight(m_importsInFlight + jobCount);
    // Unfinished when the library goes away first: the future then ends cancelled.
    auto promise = std::make_shared<QPromise<ImportResult>>();
    // QPromise needs start() before results are added and finish() after them. The shared pointer
    // is there because the completion handler must own the promise beyond this call.
    promise->start();
    whenFinished(this, QtConcurrent::run(&ProcessPools::background(), &MediaCopier::performCopies, jobs),
                 [this, promise, result, reserved, jobCount](const MediaCopier::CopyOutcome& outcome) mutable {
                     // Released only after the copying: by now a copied file holds its name on
                     // disk, and the name of a failed copy becomes free again.
                     for (const QString& key : std::as_const(reserved))
                         m_reservedDestinations.remove(key);
                     result.copied = outcome.copied;
                     for (const MediaCopier::CopyFailure& failure : outcome.failures)
                         result.skipped.append({failure.url, failure.reason});
                     // A batch that copied nothing leaves the store's media unchanged and needs no
                     // scan. The scan is only requested here, so the future can finish while the
                     // item list still lacks the new files.
                     if (!outcome.copied.isEmpty())
                         rescan();
                     // Takes off only this batch's share, since other imports may still be
                     // running.
                     setImportsInFlight(std::max(0, m_importsInFlight - jobCount));
                     promise->addResult(result);
                     promise->finish();
                 });
    return promise->future();
}

bool MediaLibrary::move(const QUrl& url, Shelf target)
{
    if (!isInStore(url))
        return false;
    // A store file under no shelf folder yields nothing here, which differs from every target, so
    // it can still be moved onto a shelf.
    if (shelf(url) == target)
        return false;
    if (!MediaShelves::accepts(target, MediaCue::kindOf(url)))
        return false;
    VesperonStore::ensureExists();
    // Names promised to pending imports are avoided too. The move needs no reservation of its own
    // because it runs to its end before this call returns, which also means the caller waits for
    // it.
    const QUrl destination =
        MediaCopier::uniqueDestination(storeSubfolder(target).toLocalFile(), url, m_reservedDestinations);
    if (auto failure = FileMover::moveItem(url.toLocalFile(), destination.toLocalFile())) {
        qCWarning(lcMediaKit) << "could not move" << url << "to" << destination << ":" << *failure;
        return false;
    }
    rescan();
    return true;
}

void MediaLibrary::setItems(const QList<MediaItem>& items)
{
    // A rescan that finds the same files with the same attributes stays silent, so listeners do
    // not rebuild their lists after every scan.
    if (items == m_items)
        return;
    m_items = items;
    emit itemsChanged();
}

void MediaLibrary::setIsScanning(bool scanning)
{
    if (scanning == m_isScanning)
        return;
    m_isScanning = scanning;
    emit isScanningChanged();
}

void MediaLibrary::setFolders(const QList<QUrl>& folders)
{
    if (folders == m_folders)
        return;
    m_folders = folders;
    emit foldersChanged();
}

void MediaLibrary::setLinkedFolders(const QList<QUrl>& folders)
{
    if (folders == m_linkedFolders)
        return;
    m_linkedFolders = folders;
    emit linkedFoldersChanged();
}

void MediaLibrary::setImportsInFlight(int count)
{
    if (count == m_importsInFlight)
        return;
    m_importsInFlight = count;
    emit importsInFlightChanged();
}

void MediaLibrary::rebuildFolders()
{
    // The store comes first and is present even with no folder linked; the linked folders follow
    // in the order they were added.
    QList<QUrl> folders{storeFolder()};
    folders.append(m_linkedFolders);
    setFolders(folders);
}

} // namespace vesperon

#include "moc_MediaLibrary.cpp"
