#include "LibraryStore.h"

#include <ServiceKit/ServiceKitLog.h>

#include <MediaKit/Playback/FutureHandoff.h>
#include <Platform/Processes/ProcessPools.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

namespace vesperon {

namespace {

constexpr int kReloadDelayMs = 400;
// Lists of songs at least this long are let go of on the search's worker.
constexpr qsizetype kRetiredOnTheWorker = 2048;

// The search field's one worker: a second query waits for the first rather
// than taking another core from the outputs, and its thread is made up front
// so that no keystroke waits for a thread to start.
QThreadPool& searchPool()
{
    static QThreadPool& pool =
        ProcessPools::make({.name = "vesperon.song-search", .maxThreads = 1, .threadsUpFront = true});
    return pool;
}

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Plain code-point order, not the locale's: UTF-16 order differs from it only
// where a surrogate meets a unit above them.
bool codePointLess(const QString& a, const QString& b)
{
    const auto rank = [](char16_t unit) { return QChar::isSurrogate(unit) ? unit + 0x2000u : unit + 0u; };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return (x >= 0xD800 || y >= 0xD800) ? rank(x) < rank(y) : x < y;
    }
    return a.size() < b.size();
}

// The distinct categories in code-point order and the number of empty songs.
template <typename Records> std::pair<QStringList, int> derived(const Records& records)
{
    QSet<QString> distinct;
    int empty = 0;
    for (const LibraryItemInfo& info : records) {
        if (info.category)
            distinct.insert(*info.category);
        if (info.isEmpty())
            ++empty;
    }
    QStringList categories(distinct.begin(), distinct.end());
    std::sort(categories.begin(), categories.end(), codePointLess);
    return {std::move(categories), empty};
}

// The records of a list of items, as a range.
struct InfosOf {
    const QList<LibraryItemPtr>& items;
    struct Iterator {
        QList<LibraryItemPtr>::const_iterator at;
        const LibraryItemInfo& operator*() const { return (*at)->info; }
        Iterator& operator++()
        {
            ++at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {items.cbegin()}; }
    Iterator end() const { return {items.cend()}; }
};

} // namespace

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
    auto scan = [folder, indexPath, readers = m_readers, indexer = m_indexer, known = m_items,
                 generation = m_itemsGeneration]() mutable {
        QList<LibraryItemInfo> infos = LibraryIndex::scan(folder, LibraryIndex::load(indexPath), *readers, indexer);
        auto searchIndex = std::make_shared<const LibrarySearchIndex>(infos);
        return prepare(std::move(infos), std::move(searchIndex), std::move(known), generation);
    };
    whenFinished(this, QtConcurrent::run(&ProcessPools::background(), std::move(scan)),
                 [this](Prepared prepared) { publish(std::move(prepared)); });
}

LibraryStore::Prepared LibraryStore::prepare(QList<LibraryItemInfo> infos,
                                             std::shared_ptr<const LibrarySearchIndex> searchIndex,
                                             QList<LibraryItemPtr> known, quint64 knownGeneration)
{
    // An item whose record is the same keeps its object, and with it its loaded
    // song; any other change, a new size or date included, makes a new item
    // whose song is read again when it is opened.
    QHash<QString, const LibraryItemPtr*> previous;
    previous.reserve(known.size());
    for (const LibraryItemPtr& item : std::as_const(known))
        previous.insert(item->info.id, &item);
    Prepared prepared;
    prepared.items.reserve(infos.size());
    for (const LibraryItemInfo& info : std::as_const(infos)) {
        const LibraryItemPtr* kept = previous.value(info.id);
        prepared.items.append(kept && (*kept)->info == info ? *kept : std::make_shared<LibraryItem>(info));
    }
    std::tie(prepared.categories, prepared.emptyCount) = derived(infos);
    prepared.infos = std::move(infos);
    prepared.searchIndex = std::move(searchIndex);
    prepared.known = std::move(known);
    prepared.knownGeneration = knownGeneration;
    return prepared;
}

void LibraryStore::apply(Prepared prepared)
{
    if (prepared.knownGeneration != m_itemsGeneration) {
        // Items were removed while the scan ran: match against what is left.
        QList<LibraryItemPtr> known = std::move(prepared.known);
        prepared = prepare(std::move(prepared.infos), std::move(prepared.searchIndex), m_items, m_itemsGeneration);
        prepared.known = std::move(known);
    }
    const bool changed = prepared.items != m_items;
    // The old list goes out with `prepared`, here on the main thread, where
    // its loaded songs belong.
    m_items.swap(prepared.items);
    ++m_itemsGeneration;
    m_indexedItems = m_items;
    m_indexedRecords = prepared.infos;
    ++m_indexedGeneration;
    m_removedIds.clear();
    m_searchIndex = std::move(prepared.searchIndex);
    m_lastSearch.reset();
    m_hasPublished = true;
    if (changed)
        emit itemsChanged();
    assignDerived(std::move(prepared.categories), prepared.emptyCount);
    refilter();
}

void LibraryStore::publish(Prepared prepared)
{
    // Kept for the index: the records are shared with the published items' copy.
    QList<LibraryItemInfo> infos = prepared.infos;
    apply(std::move(prepared));
    m_isLoading = false;
    emit isLoadingChanged();

    const QString indexPath = m_indexPath.isEmpty() ? LibraryIndex::indexPath() : m_indexPath;
    whenFinished(this,
                 QtConcurrent::run(&ProcessPools::background(),
                                   [indexPath, infos = std::move(infos)] { LibraryIndex::save(indexPath, infos); }),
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
    if (m_items.size() != before) {
        ++m_itemsGeneration;
        emit itemsChanged();
    }
    recomputeDerived();
    // The row goes at once; an answer on its way still holds it, so the filter runs again.
    QList<LibraryItemPtr> shown = m_filteredItems;
    shown.removeIf([&id](const LibraryItemPtr& each) { return each->info.id == id; });
    showFiltered(std::move(shown));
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

LibraryStore::FilterAnswer LibraryStore::filter(const FilterRequest& request)
{
    FilterAnswer answer;
    answer.generation = request.generation;
    const auto passes = [&request](const LibraryItemInfo& info) {
        // Records hold their categories composed.
        return (!request.category || info.category == request.category) && !request.removedIds.contains(info.id);
    };
    const std::optional<HangulSearch::Query> query = HangulSearch::Query::make(request.query);
    if (!query) {
        for (qsizetype position = 0; position < request.records.size(); ++position)
            if (passes(request.records.at(position)))
                answer.items.append(request.items.at(position));
        return answer;
    }
    if (!request.searchIndex)
        return answer;
    auto search =
        std::make_shared<LibrarySearchIndex::Result>(request.searchIndex->search(*query, request.previous.get()));
    answer.items.reserve(qsizetype(search->positions.size()));
    for (const std::uint32_t position : search->positions)
        if (passes(request.records.at(qsizetype(position))))
            answer.items.append(request.items.at(qsizetype(position)));
    answer.search = std::move(search);
    return answer;
}

void LibraryStore::refilter()
{
    ++m_filterGeneration;
    if (!HangulSearch::Query::make(m_searchQuery) && !m_selectedCategory) {
        // Every song passes: the list is shared as it is, at once, and an
        // answer still on its way is dropped when it comes.
        m_lastSearch.reset();
        m_filterAgain = false;
        m_shownGeneration = m_filterGeneration;
        showFiltered(m_items);
        return;
    }
    // One filter at a time: the newest query waits for the running one,
    // whose answer is then dropped, and queries typed meanwhile are skipped.
    if (m_isFilterRunning) {
        m_filterAgain = true;
        return;
    }
    startFilter();
}

void LibraryStore::startFilter()
{
    FilterRequest request;
    request.generation = m_filterGeneration;
    request.query = m_searchQuery;
    request.category = m_selectedCategory;
    request.searchIndex = m_searchIndex;
    request.items = m_indexedItems;
    request.records = m_indexedRecords;
    request.removedIds = m_removedIds;
    request.previous = m_lastSearch;
    m_isFilterRunning = true;
    m_itemsInFilter = m_indexedItems;
    whenFinished(this,
                 QtConcurrent::run(&searchPool(),
                                   [filter = m_filter, request = std::move(request)]() mutable {
                                       FilterAnswer answer = filter(request);
                                       // Let go of the list here, while the store still holds it.
                                       request.items = {};
                                       return answer;
                                   }),
                 [this](FilterAnswer answer) { takeAnswer(std::move(answer)); });
}

void LibraryStore::takeAnswer(FilterAnswer answer)
{
    m_isFilterRunning = false;
    // A stale answer's items go here, on the main thread, with the list they came from.
    const QList<LibraryItemPtr> held = std::exchange(m_itemsInFilter, {});
    if (answer.generation == m_filterGeneration) {
        // A publish or a removal since the request would have made it stale.
        m_lastSearch = std::move(answer.search);
        m_shownGeneration = answer.generation;
        showFiltered(std::move(answer.items));
    }
    if (m_filterAgain) {
        m_filterAgain = false;
        startFilter();
    }
}

void LibraryStore::showFiltered(QList<LibraryItemPtr> filtered)
{
    // Every list shown is made from the published list of its time.
    const bool oldFromThisList = m_filteredFrom == m_indexedGeneration;
    if (filtered == m_filteredItems) {
        retire(std::move(filtered));
        return;
    }
    std::swap(filtered, m_filteredItems);
    m_filteredFrom = m_indexedGeneration;
    emit filteredItemsChanged();
    if (oldFromThisList)
        retire(std::move(filtered));
}

void LibraryStore::retire(QList<LibraryItemPtr> list)
{
    // Letting go of a long list costs the GUI thread a reference count per
    // song, on memory the worker touched last: the worker lets go of it
    // instead, while the store holds every song of the published list, so
    // none ends there. A short list, or one shared with another holder, is
    // let go of here.
    if (list.size() < kRetiredOnTheWorker || !list.isDetached())
        return;
    whenFinished(this, QtConcurrent::run(&searchPool(), [list = std::move(list)]() mutable { list = {}; }),
                 [held = m_indexedItems] {});
}

void LibraryStore::recomputeDerived()
{
    auto [categories, empty] = derived(InfosOf{m_items});
    assignDerived(std::move(categories), empty);
}

void LibraryStore::assignDerived(QStringList categories, int emptyCount)
{
    if (categories != m_categories) {
        m_categories = std::move(categories);
        emit categoriesChanged();
    }
    if (m_emptyCount != emptyCount) {
        m_emptyCount = emptyCount;
        emit emptyCountChanged();
    }
}

} // namespace vesperon

#include "moc_LibraryStore.cpp"
