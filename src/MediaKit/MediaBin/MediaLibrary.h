#pragma once

#include "MediaItem.h"
#include "MediaShelf.h"

#include <QFileSystemWatcher>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace vesperon {

// The store of every media file the program can show or play: the four shelves
// of the media root and the folders the operator linked from elsewhere. Keeps
// one sorted item list, rebuilt by background scans of which at most one runs
// at a time (requests during a scan fold into one more), watches the folders
// so that changes rescan on their own, copies files in and moves them between
// shelves. Lives on the main thread; every member is called there.
class MediaLibrary : public QObject {
    Q_OBJECT

public:
    using Shelf = MediaShelf;

    struct Skip {
        QUrl url;
        QString reason;
        bool operator==(const Skip&) const = default;
    };
    struct ImportResult {
        QList<QUrl> copied;
        QList<Skip> skipped;
        bool operator==(const ImportResult&) const = default;
    };

    // How many folders below the media root are watched at most.
    static constexpr int kWatchedSubfolderLimit = 64;
    // Quiet time after the last change of a burst before the one rescan.
    static constexpr int kRescanDebounceMs = 400;

    explicit MediaLibrary(QObject* parent = nullptr);
    ~MediaLibrary() override;

    const QList<MediaItem>& items() const { return m_items; }
    bool isScanning() const { return m_isScanning; }
    // Whether a change was seen and its rescan waits for the burst to end.
    bool isRescanPending() const { return m_rescanDebounce.isActive(); }
    const QList<QUrl>& folders() const { return m_folders; }
    const QList<QUrl>& linkedFolders() const { return m_linkedFolders; }
    const QString& searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& query);
    int importsInFlight() const { return m_importsInFlight; }

    // Starts a scan, or marks one to follow the running one; returns at once.
    void rescan();

    QList<MediaItem> itemsIn(const QUrl& folder) const;
    QList<MediaItem> itemsOn(Shelf shelf) const;
    QList<MediaItem> itemsOfKind(MediaCue::Kind kind) const;
    // The items inside the media root (not those of linked folders outside it).
    QList<MediaItem> storeItems() const;
    // The items whose name matches the search text; all of them for a blank one.
    QList<MediaItem> searchResults() const;
    bool isMissing(const QUrl& folder) const;
    bool mediaRootIsMissing() const;

    static bool ensureStoreExists();
    static QUrl storeFolder();
    static QUrl storeSubfolder(Shelf shelf);
    static bool isInStore(const QUrl& url);
    // The shelf whose folder holds the file (also in a subfolder of it).
    static std::optional<Shelf> shelf(const QUrl& url);

    // Linked folders, kept in the user-defaults key "linkedMediaFolders".
    void loadFolders();
    void linkFolder(const QUrl& folder);
    void unlinkFolder(const QUrl& folder);

    // The folders watched now, for the settings and the pre-service check.
    QStringList watchedFolders() const;
    void stopWatching();

    // Copies the files onto the shelves that suit them under free names, in
    // the background. The future finishes on the main thread, after the copies,
    // with what was copied and, for every file left out, why.
    QFuture<ImportResult> importIntoStore(const QList<QUrl>& urls, std::optional<Shelf> shelf = std::nullopt);
    // Moves a file of the media root onto another shelf that takes its kind.
    bool move(const QUrl& url, Shelf shelf);

signals:
    void itemsChanged();
    void isScanningChanged();
    void foldersChanged();
    void linkedFoldersChanged();
    void searchQueryChanged();
    void importsInFlightChanged();
    // After every scan, when its list and watchers have landed.
    void rescanFinished();

private:
    struct ScanOutcome {
        QList<MediaItem> items;
        QList<QUrl> subfolders;
    };

    void finishRescan(const ScanOutcome& outcome);
    void reconcileWatchers(const QList<QUrl>& subfolders);
    void scheduleRescan();
    void saveLinkedFolders() const;
    void setItems(const QList<MediaItem>& items);
    void setIsScanning(bool scanning);
    void setFolders(const QList<QUrl>& folders);
    void setLinkedFolders(const QList<QUrl>& folders);
    void setImportsInFlight(int count);
    void rebuildFolders();

    QList<MediaItem> m_items;
    bool m_isScanning = false;
    QList<QUrl> m_folders;
    QList<QUrl> m_linkedFolders;
    QString m_searchQuery;
    int m_importsInFlight = 0;
    bool m_isRescanRunning = false;
    bool m_rescanAgain = false;
    // Destinations promised to copies not yet run, so that two imports (or two
    // files of one batch) with the same name never aim at the same file.
    QSet<QString> m_reservedDestinations;

    QFileSystemWatcher m_watcher;
    QTimer m_rescanDebounce;
};

} // namespace vesperon
