#include "LibraryStore.h"

#include "ServiceKitLog.h"

#include <MediaKit/FutureHandoff.h>
#include <Platform/ProcessPools.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace vesperon {

namespace {

constexpr int kReloadDelayMs = 400;

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

struct LibraryStore::ScanResult {
    QList<LibraryItemInfo> infos;
    std::shared_ptr<const LibrarySearchIndex> searchIndex;
};

LibraryStore::LibraryStore(QUrl songsFolder, QObject* parent, QString indexPath)
    : QObject(parent)
    , m_songsFolder(std::move(songsFolder))
    , m_indexPath(std::move(indexPath))
    , m_readers(std::make_shared<QThreadPool>())
{
    // Reads are bounded by the cores, so a cold scan of thousands of files
    // leaves the rest of the program room to run.
    m_readers->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

LibraryStore::~LibraryStore() = default;

QString LibraryStore::standardizedPath(const QUrl& url)
{
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

// MARK: scan

void LibraryStore::reload()
{
    if (m_isScanRunning) {
        m_scanAgain = true;
        return;
    }
    m_isScanRunning = true;
    if (!m_isLoading) {
        m_isLoading = true;
        emit isLoadingChanged();
    }
    const QString folder = m_songsFolder.toLocalFile();
    const QString indexPath = m_indexPath.isEmpty() ? LibraryIndex::indexPath() : m_indexPath;
    auto scan = [folder, indexPath, readers = m_readers, indexer = m_indexer] {
        ScanResult result;
        result.infos = LibraryIndex::scan(folder, LibraryIndex::load(indexPath), *readers, indexer);
        result.searchIndex = std::make_shared<const LibrarySearchIndex>(result.infos);
        return result;
    };
    whenFinished(this, QtConcurrent::run(&ProcessPools::background(), scan),
                 [this](const ScanResult& result) { publish(result); });
}

void LibraryStore::apply(const QList<LibraryItemInfo>& infos, std::shared_ptr<const LibrarySearchIndex> searchIndex)
{
    // An item whose record is the same keeps its object, and with it its loaded
    // song; any other change, a new size or date included, makes a new item
    // whose song is read again when it is opened.
    QHash<QString, LibraryItemPtr> previous;
    previous.reserve(m_items.size());
    for (const LibraryItemPtr& item : std::as_const(m_items))
        previous.insert(item->info.id, item);
    QList<LibraryItemPtr> items;
    items.reserve(infos.size());
    for (const LibraryItemInfo& info : infos) {
        const LibraryItemPtr kept = previous.value(info.id);
        items.append(kept && kept->info == info ? kept : std::make_shared<LibraryItem>(info));
    }
    const bool changed = items != m_items;
    m_items = std::move(items);
    m_indexedItems = m_items;
    m_removedIds.clear();
    m_searchIndex = std::move(searchIndex);
    m_lastSearch.reset();
    m_hasPublished = true;
    if (changed)
        emit itemsChanged();
    recomputeDerived();
    refilter();
}

void LibraryStore::publish(const ScanResult& result)
{
    apply(result.infos, result.searchIndex);
    m_isLoading = false;
    emit isLoadingChanged();

    const QString indexPath = m_indexPath.isEmpty() ? LibraryIndex::indexPath() : m_indexPath;
    whenFinished(this,
                 QtConcurrent::run(&ProcessPools::background(),
                                   [indexPath, infos = result.infos] { LibraryIndex::save(indexPath, infos); }),
                 [this] { emit indexSaved(); });
    emit published();
    finishScan();
}

void LibraryStore::finishScan()
{
    m_isScanRunning = false;
    if (m_scanAgain) {
        m_scanAgain = false;
        reload();
    }
}

// MARK: watch

void LibraryStore::startWatching()
{
    m_watcher.reset();
    const QString folder = m_songsFolder.toLocalFile();
    if (!QFileInfo(folder).isDir()) {
        qCInfo(lcServiceKit) << "songs folder" << folder << "does not exist: not watched";
        return;
    }
    m_watcher = std::make_unique<QFileSystemWatcher>();
    if (!m_watcher->addPath(folder)) {
        qCInfo(lcServiceKit) << "songs folder" << folder << "cannot be watched";
        m_watcher.reset();
        return;
    }
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &LibraryStore::scheduleReload);
}

void LibraryStore::scheduleReload()
{
    const qint64 token = ++m_reloadToken;
    QTimer::singleShot(kReloadDelayMs, this, [this, token] {
        if (token == m_reloadToken)
            reload();
    });
}

// MARK: lookup and filter

LibraryItemPtr LibraryStore::item(const QUrl& url) const
{
    const QString path = standardizedPath(url);
    for (const LibraryItemPtr& item : m_items)
        if (standardizedPath(item->info.url) == path)
            return item;
    return nullptr;
}

void LibraryStore::remove(const LibraryItemPtr& item)
{
    if (!item)
        return;
    const QString id = item->info.id;
    const qsizetype before = m_items.size();
    m_items.removeIf([&id](const LibraryItemPtr& each) { return each->info.id == id; });
    m_removedIds.insert(id);
    if (m_items.size() != before)
        emit itemsChanged();
    recomputeDerived();
    refilter();
}

void LibraryStore::setSearchQuery(const QString& query)
{
    m_searchQuery = query;
    refilter();
}

void LibraryStore::setSelectedCategory(const std::optional<QString>& category)
{
    m_selectedCategory = category ? std::optional<QString>(composed(*category)) : std::nullopt;
    refilter();
}

void LibraryStore::refilter()
{
    const std::optional<HangulSearch::Query> query = HangulSearch::Query::make(m_searchQuery);
    const auto passesCategory = [this](const LibraryItemPtr& item) {
        // Records hold their categories composed.
        return !m_selectedCategory || item->info.category == m_selectedCategory;
    };
    QList<LibraryItemPtr> filtered;
    if (!query) {
        m_lastSearch.reset();
        for (const LibraryItemPtr& item : std::as_const(m_items))
            if (passesCategory(item))
                filtered.append(item);
    } else if (m_searchIndex) {
        m_lastSearch = m_searchIndex->search(*query, m_lastSearch ? &*m_lastSearch : nullptr);
        filtered.reserve(qsizetype(m_lastSearch->positions.size()));
        for (const std::uint32_t position : m_lastSearch->positions) {
            const LibraryItemPtr& item = m_indexedItems.at(qsizetype(position));
            if (!m_removedIds.contains(item->info.id) && passesCategory(item))
                filtered.append(item);
        }
    }
    if (filtered != m_filteredItems) {
        m_filteredItems = std::move(filtered);
        emit filteredItemsChanged();
    }
}

void LibraryStore::recomputeDerived()
{
    QSet<QString> distinct;
    int empty = 0;
    for (const LibraryItemPtr& item : std::as_const(m_items)) {
        if (item->info.category)
            distinct.insert(*item->info.category);
        if (item->info.isEmpty())
            ++empty;
    }
    QStringList categories(distinct.begin(), distinct.end());
    // Plain code-point order, not the locale's (UTF-16 order differs above the surrogates).
    std::sort(categories.begin(), categories.end(),
              [](const QString& a, const QString& b) { return QStringView(a).toUcs4() < QStringView(b).toUcs4(); });
    if (categories != m_categories) {
        m_categories = std::move(categories);
        emit categoriesChanged();
    }
    if (m_emptyCount != empty) {
        m_emptyCount = empty;
        emit emptyCountChanged();
    }
}

} // namespace vesperon

#include "moc_LibraryStore.cpp"
