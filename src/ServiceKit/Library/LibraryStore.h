#pragma once

#include "LibraryIndex.h"
#include "LibrarySearchIndex.h"

#include <SongKit/Model/LibraryItem.h>

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace vesperon {

// The song library of one songs folder: one item per song file directly in
// it, in the file manager's order, with the records of the library's index.
// A rescan reuses the record of every unchanged file and reads the rest on a
// bounded pool, off the main thread; its result is published here with a
// search index built alongside, then saved as the index file. A watch on the
// folder turns each burst of changes into one rescan 0.4 s after the last.
// A published item keeps its object, and so its loaded song, while its record
// stays the same; a changed record, including a new size or date, gets a new
// item, so that a song changed on disk is read again when it is reopened.
// The search field's filter runs on a worker of its own over a snapshot of the
// search index: a keystroke only hands the query over, one filter runs at a
// time, and only the answer to the newest query is shown (an answer to an
// older one is dropped when it comes). A list that every song passes is shown
// at once, without the worker.
// Lives on the main thread.
class LibraryStore : public QObject {
    Q_OBJECT

public:
    // `indexPath`: where the index is kept; the support folder's index file when empty.
    explicit LibraryStore(QUrl songsFolder, QObject* parent = nullptr, QString indexPath = {});
    ~LibraryStore() override;

    QUrl songsFolder() const { return m_songsFolder; }
    QUrl folderURL() const { return m_songsFolder; }
    const QList<LibraryItemPtr>& items() const { return m_items; }
    const QList<LibraryItemPtr>& filteredItems() const { return m_filteredItems; }
    // The distinct categories of the items in code-point order of their composed form.
    const QStringList& categories() const { return m_categories; }
    const QString& searchQuery() const { return m_searchQuery; }
    const std::optional<QString>& selectedCategory() const { return m_selectedCategory; }
    bool isLoading() const { return m_isLoading; }
    // True once a rescan has published its items.
    bool hasPublished() const { return m_hasPublished; }
    // The songs with neither slide text nor a picture on disk; 0 before the
    // first rescan has published. Always present.
    std::optional<int> emptyCount() const { return m_emptyCount; }

    // Each assignment refilters, even of an equal value; filteredItems()
    // follows when the worker answers (filteredItemsChanged).
    void setSearchQuery(const QString& query);
    void setSelectedCategory(const std::optional<QString>& category);
    // True from a query or category that needs the worker until its answer is shown.
    bool isFiltering() const { return m_filterGeneration != m_shownGeneration; }

    // Starts a rescan; any number asked for during a rescan run once more after it.
    void reload();
    // (Re)starts the watch on the songs folder; no watch when it does not exist.
    void startWatching();
    // The first item whose file has the same standardized path.
    LibraryItemPtr item(const QUrl& url) const;
    // Drops every item with this item's id at once (its file went to the trash).
    void remove(const LibraryItemPtr& item);

    // The standardized path by which items are looked up.
    static QString standardizedPath(const QUrl& url);

    static QString indexURL() { return LibraryIndex::indexPath(); }
    static QHash<QString, LibraryItemInfo> loadIndex(const QString& path) { return LibraryIndex::load(path); }
    static void saveIndex(const QString& path, const QList<LibraryItemInfo>& infos) { LibraryIndex::save(path, infos); }

    // A finished scan made ready on its worker: the items in listing order
    // (an item whose record is unchanged is the same object, so it keeps its
    // loaded song), the derived lists and the search index, so that the main
    // thread only swaps them in.
    struct Prepared {
        QList<LibraryItemInfo> infos;
        std::shared_ptr<const LibrarySearchIndex> searchIndex;
        QList<LibraryItemPtr> items;
        QStringList categories;
        int emptyCount = 0;
        // The store's items the preparation started from, and their generation.
        QList<LibraryItemPtr> known;
        quint64 knownGeneration = 0;
    };
    // Any thread. `known` is a copy of items() taken on the main thread with
    // itemsGeneration(); only their records, which never change, are read.
    static Prepared prepare(QList<LibraryItemInfo> infos, std::shared_ptr<const LibrarySearchIndex> searchIndex,
                            QList<LibraryItemPtr> known, quint64 knownGeneration);
    // Counts every change to items(), so that a preparation can tell whether
    // the items it started from are still the store's. Main thread.
    quint64 itemsGeneration() const { return m_itemsGeneration; }
    // Publishes a prepared scan: the GUI thread's share of a rescan. When the
    // items changed since the preparation began (an item was removed), the
    // items are matched again here. Main thread.
    void apply(Prepared prepared);
    // Prepares and publishes at once, all on the main thread: for records at
    // hand (tests), not for a scan's result.
    void apply(QList<LibraryItemInfo> infos, std::shared_ptr<const LibrarySearchIndex> searchIndex)
    {
        apply(prepare(std::move(infos), std::move(searchIndex), m_items, m_itemsGeneration));
    }

    // How a rescan reads a changed or new file; tests count reads with it.
    // Called on the pool's threads.
    void setIndexer(LibraryIndex::Indexer indexer) { m_indexer = std::move(indexer); }

    // What the filter's worker is given. The items are the store's list,
    // shared: the store holds it until the answer is back, so that no item
    // (and no loaded song) ends on the worker.
    struct FilterRequest {
        quint64 generation = 0;
        QString query;
        std::optional<QString> category;
        // The published items and their records, in the order of the index's positions.
        std::shared_ptr<const LibrarySearchIndex> searchIndex;
        QList<LibraryItemPtr> items;
        QList<LibraryItemInfo> records;
        QSet<QString> removedIds;
        // The last answer shown, so that a query that only grew is narrowed.
        std::shared_ptr<const LibrarySearchIndex::Result> previous;
    };
    struct FilterAnswer {
        quint64 generation = 0;
        // The passing items in listing order, made on the worker so that the
        // GUI thread only swaps them in.
        QList<LibraryItemPtr> items;
        std::shared_ptr<const LibrarySearchIndex::Result> search;
    };
    // The filter itself; any thread, never blocks.
    static FilterAnswer filter(const FilterRequest& request);
    // How the worker filters, LibraryStore::filter unless a test holds answers
    // back or watches the thread. Called on the filter's worker thread.
    using Filter = std::function<FilterAnswer(const FilterRequest&)>;
    void setFilter(Filter filter) { m_filter = std::move(filter); }

signals:
    void itemsChanged();
    void filteredItemsChanged();
    void categoriesChanged();
    void isLoadingChanged();
    void emptyCountChanged();
    // Every rescan that ended, after its items were published.
    void published();
    // A rescan's records were written to the index file.
    void indexSaved();

private:
    void publish(Prepared prepared);
    void finishScan();
    void scheduleReload();
    void refilter();
    void startFilter();
    void takeAnswer(FilterAnswer answer);
    void showFiltered(QList<LibraryItemPtr> filtered);
    void retire(QList<LibraryItemPtr> list);
    void recomputeDerived();
    void assignDerived(QStringList categories, int emptyCount);

    QUrl m_songsFolder;
    QString m_indexPath;
    QList<LibraryItemPtr> m_items;
    QList<LibraryItemPtr> m_filteredItems;
    QStringList m_categories;
    QString m_searchQuery;
    std::optional<QString> m_selectedCategory;
    std::optional<int> m_emptyCount = 0;
    bool m_isLoading = false;
    bool m_isScanRunning = false;
    bool m_scanAgain = false;
    bool m_hasPublished = false;
    quint64 m_itemsGeneration = 0;
    qint64 m_reloadToken = 0;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::shared_ptr<QThreadPool> m_readers;
    LibraryIndex::Indexer m_indexer = LibraryIndex::indexFile;

    // The search index of the last published list, over m_indexedItems and
    // their records; the items removed since are skipped.
    std::shared_ptr<const LibrarySearchIndex> m_searchIndex;
    QList<LibraryItemPtr> m_indexedItems;
    QList<LibraryItemInfo> m_indexedRecords;
    QSet<QString> m_removedIds;
    std::shared_ptr<const LibrarySearchIndex::Result> m_lastSearch;

    // The filter's worker: the newest query's generation, the one shown, and
    // whether an answer is awaited and another query waits for it.
    Filter m_filter = &LibraryStore::filter;
    quint64 m_filterGeneration = 0;
    quint64 m_shownGeneration = 0;
    QList<LibraryItemPtr> m_itemsInFilter;
    // Counts the published lists; the filtered list's is kept beside it.
    quint64 m_indexedGeneration = 0;
    quint64 m_filteredFrom = 0;
    bool m_isFilterRunning = false;
    bool m_filterAgain = false;
};

} // namespace vesperon
