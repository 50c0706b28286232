#include "MediaBinState.h"
#include "MediaBinKeys.h"

#include "MediaBinTexts.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/Playback/FutureHandoff.h>
#include <MediaKit/Playback/LoopDurations.h>
#include <MediaKit/MediaBin/MediaPaths.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Settings/Settings.h>
#include <SongKit/Text/HangulSearch.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vesperon {

namespace {

// The store's shelf folders, read and normalised once per list: the store
// folder comes from the settings, and normalising a folder for each of
// thousands of items was most of the cost of recomputing a list.
class ShelfFolders {
public:
    ShelfFolders()
    {
        const QString root = MediaLibrary::storeFolder().toLocalFile();
        for (const MediaShelf shelf : MediaShelves::allCases())
            m_folders.append({shelf, MediaPaths::Folder(root + QLatin1Char('/') + MediaShelves::folderName(shelf))});
    }

    std::optional<MediaShelf> shelf(const QString& normalizedPath) const
    {
        for (const auto& [shelf, folder] : m_folders)
            if (folder.holdsNormalized(normalizedPath))
                return shelf;
        return std::nullopt;
    }

private:
    QList<std::pair<MediaShelf, MediaPaths::Folder>> m_folders;
};

// The items of `items` (only those inside `within`, when given) that belong
// on the tab: a file on a shelf of the store belongs to that shelf's tab,
// any other file to the tabs of its kind. Each path is normalised once.
QList<MediaItem> filteredByTab(const QList<MediaItem>& items, MediaBinTab tab,
                               const std::optional<MediaPaths::Folder>& within = std::nullopt)
{
    const ShelfFolders folders;
    const MediaShelf wanted = MediaBinTabs::shelf(tab);
    QList<MediaItem> kept;
    kept.reserve(items.size());
    for (const MediaItem& item : items) {
        const QString path = MediaPaths::normalized(item.id);
        if (within && !within->holdsNormalized(path))
            continue;
        const std::optional<MediaShelf> on = folders.shelf(path);
        if (on ? *on == wanted : MediaShelves::accepts(wanted, item.kind))
            kept.append(item);
    }
    return kept;
}

} // namespace

MediaBinState::MediaBinState(MediaLibrary& media, LiveController& live, MediaPlaylists& playlists, Parts parts,
                             QObject* parent)
    : QObject(parent)
    , prewarm([](const QList<QUrl>& urls) { return LoopDurations::prewarm(urls); })
    , m_media(media)
    , m_live(live)
    , m_playlists(playlists)
    , m_order(parts.order ? std::move(parts.order) : std::make_unique<MediaOrderStore>())
    , m_durations(parts.durations ? std::move(parts.durations) : std::make_unique<MediaDurations>())
    , m_drag(parts.drag ? std::move(parts.drag) : std::make_unique<MediaBinDrag>())
{
    loadSort();
    connect(&m_media, &MediaLibrary::itemsChanged, this, [this] {
        invalidateItems();
        runPrewarm();
    });
    connect(&m_media, &MediaLibrary::searchQueryChanged, this, &MediaBinState::invalidateSearch);
    connect(&m_media, &MediaLibrary::isScanningChanged, this, &MediaBinState::stateChanged);
    connect(&m_media, &MediaLibrary::linkedFoldersChanged, this, &MediaBinState::stateChanged);
    connect(&m_media, &MediaLibrary::importsInFlightChanged, this, &MediaBinState::stateChanged);
    connect(&m_playlists, &MediaPlaylists::playlistsChanged, this, &MediaBinState::invalidateItems);
    connect(&m_playlists, &MediaPlaylists::selectedIDChanged, this, &MediaBinState::invalidateItems);
    connect(m_order.get(), &MediaOrderStore::ordersChanged, this, &MediaBinState::invalidateItems);
    connect(m_durations.get(), &MediaDurations::revisionChanged, this, [this] {
        if (sort() == MediaSort::duration)
            invalidateItems();
    });
    connect(m_drag.get(), &MediaBinDrag::previewChanged, this, &MediaBinState::itemsChanged);
    connect(&m_live, &LiveController::outputModeChanged, this, &MediaBinState::stateChanged);
}

MediaBinState::~MediaBinState() = default;

// MARK: view state

void MediaBinState::setTab(MediaBinTab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    invalidateItems();
}

void MediaBinState::setShowsSharing(bool shows)
{
    if (m_showsSharing == shows)
        return;
    m_showsSharing = shows;
    emit stateChanged();
}

QString MediaBinState::tabChoice() const
{
    return m_showsSharing ? QStringLiteral("share") : MediaBinTabs::table.word(m_tab);
}

void MediaBinState::setTabChoice(const QString& choice)
{
    if (choice == u"share") {
        setShowsSharing(true);
    } else if (const auto tab = MediaBinTabs::table.fromWord(choice)) {
        setShowsSharing(false);
        setTab(*tab);
    }
}

void MediaBinState::setSource(const std::optional<QUrl>& folder)
{
    m_playlists.setSelectedID(std::nullopt);
    if (m_source == folder)
        return;
    m_source = folder;
    invalidateItems();
}

void MediaBinState::togglePlaylist(const QUuid& id)
{
    m_playlists.setSelectedID(m_playlists.selectedID() == id ? std::nullopt : std::optional<QUuid>(id));
    if (m_playlists.selectedID() && m_source) {
        m_source.reset();
        invalidateItems();
    }
}

void MediaBinState::setIsDropTargeted(bool targeted)
{
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    emit stateChanged();
}

void MediaBinState::setImportSummary(const std::optional<QString>& summary, const QList<MediaLibrary::Skip>& skipped)
{
    if (m_importSummary == summary && m_importSkipped == skipped)
        return;
    m_importSummary = summary;
    m_importSkipped = summary ? skipped : QList<MediaLibrary::Skip>();
    emit stateChanged();
}

void MediaBinState::loadSort()
{
    m_sortRaw = Settings::get(MediaBinKeys::sort);
    m_sortDescending = Settings::get(MediaBinKeys::sortDescending);
}

void MediaBinState::setSortRaw(const QString& raw)
{
    if (m_sortRaw == raw)
        return;
    m_sortRaw = raw;
    // The file is written off the GUI thread; a choice it could not keep is
    // taken back, so the bin shows what the next start will.
    Settings::setDeferred(MediaBinKeys::sort, raw, this, [this] {
        loadSort();
        invalidateItems();
    });
    invalidateItems();
}

void MediaBinState::setSortDescending(bool descending)
{
    if (m_sortDescending == descending)
        return;
    m_sortDescending = descending;
    Settings::setDeferred(MediaBinKeys::sortDescending, descending, this, [this] {
        loadSort();
        invalidateItems();
    });
    invalidateItems();
}

MediaSort MediaBinState::sort() const
{
    return MediaSorts::table.fromWord(sortRaw()).value_or(MediaSort::custom);
}

// MARK: items

QList<MediaItem> MediaBinState::sourceItems() const
{
    if (m_sourced)
        return *m_sourced;
    QList<MediaItem> items;
    if (const std::optional<MediaPlaylists::Playlist> playlist = m_playlists.selected()) {
        QList<MediaItem> found;
        for (const MediaPlaylists::Entry& entry : MediaPlaylists::entries(*playlist, m_media.items()))
            if (entry.item)
                found.append(*entry.item);
        // The playlist's own order is its custom order.
        items = filteredByTab(found, m_tab);
    } else {
        const MediaPaths::Folder within(m_source ? *m_source : MediaLibrary::storeFolder());
        items = m_order->apply(filteredByTab(m_media.items(), m_tab, within), orderKey(),
                               [](const MediaItem& item) { return item.id; });
    }
    const MediaSort mode = sort();
    if (mode != MediaSort::custom)
        items = MediaSorting::sorted(mode, items, sortDescending(),
                                     mode == MediaSort::duration ? m_durations->known() : QHash<QString, double>());
    m_sourced = items;
    return items;
}

const QList<MediaItem>& MediaBinState::shownItems() const
{
    if (!m_shown) {
        const QList<MediaItem> items = sourceItems();
        const auto query = HangulSearch::Query::make(m_media.searchQuery());
        if (!query) {
            m_shown = items;
        } else {
            if (m_searchKeys.size() != items.size()) {
                m_searchKeys.clear();
                m_searchKeys.reserve(items.size());
                for (const MediaItem& item : items)
                    // Names read from disk may be decomposed Hangul; composed, their
                    // syllables also answer to initial consonants.
                    m_searchKeys.append(HangulSearch::prepared(item.name.normalized(QString::NormalizationForm_C)));
            }
            QList<MediaItem> kept;
            kept.reserve(items.size());
            for (qsizetype i = 0; i < items.size(); ++i)
                if (query->matches(m_searchKeys.at(i)))
                    kept.append(items.at(i));
            m_shown = kept;
        }
    }
    return *m_shown;
}

QList<MediaItem> MediaBinState::displayedItems() const
{
    const QList<MediaItem>& shown = shownItems();
    const std::optional<QStringList>& preview = m_drag->preview();
    if (!preview)
        return shown;
    QHash<QString, qsizetype> byID;
    for (qsizetype i = shown.size() - 1; i >= 0; --i)
        byID.insert(shown.at(i).id, i);
    QList<MediaItem> result;
    for (const QString& id : *preview)
        if (const auto found = byID.constFind(id); found != byID.cend())
            result.append(shown.at(*found));
    return result.size() == shown.size() ? result : shown;
}

QStringList MediaBinState::shownIDs() const
{
    QStringList ids;
    for (const MediaItem& item : shownItems())
        ids.append(item.id);
    return ids;
}

QString MediaBinState::orderKey() const
{
    const QString source = m_source ? QDir::cleanPath(m_source->toLocalFile()) : QStringLiteral("store");
    return source + QLatin1Char('|') + MediaBinTabs::table.word(m_tab);
}

bool MediaBinState::commitOrder(const QStringList& ids)
{
    QHash<QString, QString> pathByID;
    for (const MediaItem& item : shownItems())
        if (!pathByID.contains(item.id))
            pathByID.insert(item.id, item.url.toLocalFile());
    QStringList paths;
    for (const QString& id : ids)
        if (const auto found = pathByID.constFind(id); found != pathByID.cend())
            paths.append(*found);
    QStringList all;
    for (const MediaItem& item : sourceItems())
        all.append(item.url.toLocalFile());
    // An order that cannot be dealt over the places it came from (two items
    // sharing a path) would store the old order as if it were the operator's:
    // nothing is stored and the sort stays.
    const std::optional<QStringList> merged = splicedOrder(paths, all);
    if (!merged)
        return false;
    if (const std::optional<MediaPlaylists::Playlist> playlist = m_playlists.selected()) {
        const std::optional<QStringList> reordered = splicedOrder(*merged, playlist->paths);
        if (!reordered)
            return false;
        m_playlists.reorder(playlist->id, *reordered);
    } else {
        m_order->setOrder(*merged, orderKey());
    }
    if (MediaSorts::table.fromWord(sortRaw()).value_or(MediaSort::custom) != MediaSort::custom)
        setSortRaw(MediaSorts::table.word(MediaSort::custom));
    return true;
}

MediaBinState::MainArea MediaBinState::mainArea() const
{
    if (m_showsSharing)
        return MainArea::sharing;
    if (!m_source && m_media.mediaRootIsMissing())
        return MainArea::missingDisk;
    if (m_source && m_media.isMissing(*m_source))
        return MainArea::missingFolder;
    if (shownItems().isEmpty())
        return MainArea::empty;
    return m_tab == MediaBinTab::audio ? MainArea::audioList : MainArea::grid;
}

QString MediaBinState::emptyText() const
{
    return m_media.isScanning() ? QStringLiteral("불러오는 중…") : QStringLiteral("표시할 미디어가 없습니다");
}

QString MediaBinState::statusCount() const
{
    return MediaBinTexts::shownCount(shownItems().size());
}

QString MediaBinState::clickHelp() const
{
    return MediaBinTexts::clickHelp(m_tab, m_live.outputMode());
}

// MARK: gestures

void MediaBinState::activate(const MediaItem& item)
{
    if (m_selection != item) {
        m_selection = item;
        emit stateChanged();
    }
    const bool direct = m_live.outputMode() == LiveController::OutputMode::direct;
    switch (m_tab) {
    case MediaBinTab::background:
        if (direct)
            m_live.setBackground(item);
        else
            m_live.stageBackground(item);
        return;
    case MediaBinTab::video:
    case MediaBinTab::image:
        if (direct)
            m_live.showMedia(item, MediaCue::EndBehavior::holdLastFrame);
        else
            m_live.stageMedia(item, MediaCue::EndBehavior::holdLastFrame);
        return;
    case MediaBinTab::audio:
        playNow(item);
        return;
    }
}

void MediaBinState::playNow(const MediaItem& item)
{
    if (AudioEngine* audio = m_live.musicPlayer()) {
        audio->setQueue({item}, 0);
        audio->play(true);
    }
}

QList<MediaItemMenuEntry> MediaBinState::menu(const MediaItem& item) const
{
    return MediaItemMenu::entries(item, MediaLibrary::shelf(item.url), MediaLibrary::isInStore(item.url),
                                  m_playlists.playlists(), m_playlists.selected().has_value());
}

void MediaBinState::perform(const MediaItem& item, const MediaItemMenuEntry& entry,
                            const std::function<void(const QString&)>& reveal)
{
    using Action = MediaItemMenuEntry::Action;
    if (!entry.enabled)
        return;
    switch (entry.action) {
    case Action::none:
        return;
    case Action::setBackground:
        m_live.setBackground(item);
        return;
    case Action::moveToShelf:
        if (entry.shelf)
            m_media.move(item.url, *entry.shelf);
        return;
    case Action::showHoldingLastFrame:
        m_live.showMedia(item, MediaCue::EndBehavior::holdLastFrame);
        return;
    case Action::showThenBlack:
        m_live.showMedia(item, MediaCue::EndBehavior::black);
        return;
    case Action::showLooping:
        m_live.showMedia(item, MediaCue::EndBehavior::loop);
        return;
    case Action::playNow:
        playNow(item);
        return;
    case Action::enqueue:
        if (AudioEngine* audio = m_live.musicPlayer())
            audio->enqueue(item);
        return;
    case Action::addToPlaylist:
        if (entry.playlist)
            m_playlists.add(item, *entry.playlist);
        return;
    case Action::removeFromPlaylist:
        if (const auto playlist = m_playlists.selected())
            m_playlists.removePath(item.url.toLocalFile(), playlist->id);
        return;
    case Action::reveal:
        if (reveal)
            reveal(item.url.toLocalFile());
        return;
    }
}

// MARK: import and linking

bool MediaBinState::isFolder(const QUrl& url)
{
    const QFileInfo info(url.toLocalFile());
    return info.exists() && info.isDir();
}

void MediaBinState::importDropped(const QList<QUrl>& urls)
{
    QList<QUrl> folders;
    QList<QUrl> files;
    for (const QUrl& url : urls)
        (isFolder(url) ? folders : files).append(url);
    if (!folders.isEmpty()) {
        int newlyLinked = 0;
        QList<QUrl> alreadyLinked;
        for (const QUrl& folder : folders) {
            const bool known = std::any_of(m_media.linkedFolders().cbegin(), m_media.linkedFolders().cend(),
                                           [&folder](const QUrl& linked) { return MediaPaths::same(linked, folder); });
            m_media.linkFolder(folder);
            if (known)
                alreadyLinked.append(folder);
            else
                ++newlyLinked;
        }
        setSource(QUrl::fromLocalFile(QDir::cleanPath(folders.first().toLocalFile())));
        if (files.isEmpty()) {
            setImportSummary(MediaBinTexts::linkSummary(newlyLinked, alreadyLinked));
            return;
        }
    }
    if (!files.isEmpty())
        importFiles(files);
}

void MediaBinState::importFiles(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    whenFinished(this, m_media.importIntoStore(urls, MediaBinTabs::shelf(m_tab)),
                 [this](const MediaLibrary::ImportResult& result) { finishImport(result); });
}

void MediaBinState::finishImport(const MediaLibrary::ImportResult& result)
{
    setImportSummary(MediaBinTexts::importSummary(result.copied, result.skipped), result.skipped);
    if (!result.copied.isEmpty())
        if (const std::optional<MediaShelf> shelf = MediaLibrary::shelf(result.copied.first()))
            setTab(MediaBinTabs::tab(*shelf));
}

std::optional<QUuid> MediaBinState::createPlaylist(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const MediaPlaylists::Playlist made = m_playlists.create(trimmed);
    togglePlaylist(made.id);
    return made.id;
}

void MediaBinState::unlinkFolder(const QUrl& folder)
{
    if (m_source && MediaPaths::same(*m_source, folder))
        setSource(std::nullopt);
    m_media.unlinkFolder(folder);
}

MediaBinState::StorageFolderOutcome MediaBinState::openStorageFolder(const std::function<bool(const QUrl&)>& open)
{
    if (VesperonStore::mediaRootIsMissing())
        return StorageFolderOutcome::mediaDiskMissing;
    VesperonStore::ensureExists();
    return open && open(VesperonStore::mediaRoot()) ? StorageFolderOutcome::opened : StorageFolderOutcome::failed;
}

// MARK: background work

void MediaBinState::appear()
{
    m_order->load();
    m_onScreen = true;
    m_ranPrewarmKey.reset();
    m_ranDurationKey.reset();
    runPrewarm();
    runDurationWork();
}

void MediaBinState::disappear()
{
    m_onScreen = false;
    m_durations->cancelPrefetch();
}

QString MediaBinState::durationTaskKey() const
{
    return sortRaw() + QLatin1Char('|') + MediaBinTabs::table.word(m_tab) + QLatin1Char('|') +
           QString::number(shownItems().size());
}

QString MediaBinState::prewarmKey() const
{
    QStringList videos;
    for (const MediaItem& item : m_media.items())
        if (item.kind == MediaCue::Kind::video)
            videos.append(item.cacheKey());
    std::sort(videos.begin(), videos.end());
    return videos.join(QLatin1Char('\n'));
}

void MediaBinState::invalidateItems()
{
    m_sourced.reset();
    m_searchKeys.clear();
    itemsInvalidated();
}

void MediaBinState::invalidateSearch()
{
    itemsInvalidated();
}

void MediaBinState::itemsInvalidated()
{
    m_shown.reset();
    emit stateChanged();
    emit itemsChanged();
    runDurationWork();
}

void MediaBinState::runPrewarm()
{
    if (!m_onScreen)
        return;
    const QString key = prewarmKey();
    if (m_ranPrewarmKey == key)
        return;
    m_ranPrewarmKey = key;
    QList<QUrl> urls;
    for (const MediaItem& item : m_media.items())
        if (item.kind == MediaCue::Kind::video)
            urls.append(item.url);
    if (prewarm)
        prewarm(urls);
}

void MediaBinState::runDurationWork()
{
    if (!m_onScreen)
        return;
    const QString key = durationTaskKey();
    if (m_ranDurationKey == key)
        return;
    m_ranDurationKey = key;
    if (sort() == MediaSort::duration)
        m_durations->prefetch(shownItems());
    else
        m_durations->cancelPrefetch();
}

} // namespace vesperon

#include "moc_MediaBinState.cpp"
