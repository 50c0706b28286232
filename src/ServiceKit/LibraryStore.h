#pragma once

#include <SongKit/Model/LibraryItem.h>

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace vesperon {

// The song library of one songs folder: the indexed song files, rescanned in
// the background and published on the main thread, and a watch of the folder
// that rescans on every change. This holds what the application's start-up,
// the session restore and the control window need; the search, categories and
// index cache arrive with the library's own issue (#10).
// Lives on the main thread.
class LibraryStore : public QObject {
    Q_OBJECT

public:
    explicit LibraryStore(QUrl songsFolder, QObject* parent = nullptr);

    QUrl songsFolder() const { return m_songsFolder; }
    const QList<LibraryItemPtr>& items() const { return m_items; }
    bool isLoading() const { return m_isLoading; }
    // True once a rescan has published its items.
    bool hasPublished() const { return m_hasPublished; }

    // Starts a rescan; one asked for during a rescan runs once more after it.
    void reload();
    // Rescans whenever the songs folder changes.
    void startWatching();
    // The item whose file has the same standardized path; only among the items published so far.
    LibraryItemPtr item(const QUrl& url) const;

    // The standardized path by which items are looked up.
    static QString standardizedPath(const QUrl& url);
    // The song files of a folder and its subfolders, sorted; any thread.
    static QList<LibraryItemInfo> index(const QString& folder);

signals:
    void itemsChanged();
    void isLoadingChanged();
    // Every rescan that ended, after its items were published.
    void published();

    // MARK: empty songs, counted for the media storage tab
public:
    // The song files with neither lyrics nor pictures among the items last
    // counted; none before the first count ends.
    std::optional<int> emptyCount() const { return m_emptyCount; }
    // Reads every published song off the main thread and publishes the count;
    // a count asked for meanwhile replaces the running one's result. Reading
    // every song is costly, so it runs only when asked, never with a rescan.
    void countEmpty();
    // Neither lyrics nor pictures on any slide; any thread.
    static bool isEmptySong(const QUrl& url);
signals:
    void emptyCountChanged();

private:
    void publish(const QList<LibraryItemInfo>& infos);

    QUrl m_songsFolder;
    QList<LibraryItemPtr> m_items;
    bool m_isLoading = false;
    bool m_rescanAgain = false;
    bool m_hasPublished = false;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::optional<int> m_emptyCount;
    quint64 m_emptyCountGeneration = 0;
};

} // namespace vesperon
