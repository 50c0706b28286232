#pragma once

#include "MediaBinDrag.h"
#include "MediaBinTab.h"
#include "MediaDurations.h"
#include "MediaItemMenu.h"
#include "MediaOrderStore.h"
#include "MediaSort.h"

#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <SongKit/Text/HangulSearch.h>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class LiveController;
class MediaPlaylists;

// The media bin without its widgets: the view state every part of the bin
// shares (tab, source, selection, sort, summary), the items a source and tab
// list in their order, what a click, a menu entry, a drop or a finished
// reorder drag does, and the background work the bin keeps going (the
// outputs' loop-duration warm-up, the duration reads of a sort by length).
// It owns no model data: every change goes to the media library, the media
// playlists, the custom order store or the live controller. A click never
// changes the air by surprise: what it does depends only on the tab and the
// live controller's output mode at that moment.
// GUI thread only.
class MediaBinState : public QObject {
    Q_OBJECT

public:
    enum class MainArea { sharing, missingDisk, missingFolder, empty, audioList, grid };
    enum class StorageFolderOutcome { opened, mediaDiskMissing, failed };

    struct Parts {
        std::unique_ptr<MediaOrderStore> order;
        std::unique_ptr<MediaDurations> durations;
        std::unique_ptr<MediaBinDrag> drag;
    };

    // Parts not given are made with their defaults (the support folder's
    // "media-order.json", the media probe, the primary mouse button).
    MediaBinState(MediaLibrary& media, LiveController& live, MediaPlaylists& playlists, Parts parts = {},
                  QObject* parent = nullptr);
    ~MediaBinState() override;

    MediaLibrary& media() const { return m_media; }
    LiveController& live() const { return m_live; }
    MediaPlaylists& playlists() const { return m_playlists; }
    MediaOrderStore& mediaOrder() const { return *m_order; }
    MediaDurations& durations() const { return *m_durations; }
    MediaBinDrag& mediaDrag() const { return *m_drag; }

    // The loop-duration warm-up of the outputs; tests count its calls.
    std::function<QFuture<void>(const QList<QUrl>&)> prewarm;

    // MARK: view state
    MediaBinTab tab() const { return m_tab; }
    void setTab(MediaBinTab tab);
    bool showsSharing() const { return m_showsSharing; }
    void setShowsSharing(bool shows);
    // "share" while the sharing pane shows, else the tab's word; any other
    // choice is ignored.
    QString tabChoice() const;
    void setTabChoice(const QString& choice);
    const std::optional<QUrl>& source() const { return m_source; }
    // Every change of the source but the one a playlist makes ends the
    // media playlist selection.
    void setSource(const std::optional<QUrl>& folder);
    // A click on a playlist row: selects it (the store becomes the source)
    // or, when it was selected, ends the selection.
    void togglePlaylist(const QUuid& id);
    const std::optional<MediaItem>& selection() const { return m_selection; }
    bool isDropTargeted() const { return m_isDropTargeted; }
    void setIsDropTargeted(bool targeted);
    const std::optional<QString>& importSummary() const { return m_importSummary; }
    // A new summary; `skipped` is every file of the import it sums up that
    // was left out. Any other summary (or none) leaves no list behind.
    void setImportSummary(const std::optional<QString>& summary, const QList<MediaLibrary::Skip>& skipped = {});
    // Every file the last import left out, each with its reason, in the
    // import's order: the summary names at most three of them.
    const QList<MediaLibrary::Skip>& importSkipped() const { return m_importSkipped; }

    // The stored sort words; a word that names no mode reads as custom. Read
    // once at the start; a change is stored off the GUI thread, and taken back
    // here (with the items sorted again) when it could not be stored.
    QString sortRaw() const { return m_sortRaw; }
    void setSortRaw(const QString& raw);
    bool sortDescending() const { return m_sortDescending; }
    void setSortDescending(bool descending);
    MediaSort sort() const;

    // MARK: items
    // The source's items on the tab in their order; recomputed only after a
    // change of anything but the search text.
    QList<MediaItem> sourceItems() const;
    // sourceItems after the search text; recomputed only after a change.
    const QList<MediaItem>& shownItems() const;
    // shownItems in the reorder drag's preview order while it matches them.
    QList<MediaItem> displayedItems() const;
    QStringList shownIDs() const;
    QString orderKey() const;
    // Applies the id order of a finished drag to the selected playlist or the
    // custom order, and makes the sort custom. False, storing nothing and
    // leaving the sort, when the order cannot be placed among the items.
    bool commitOrder(const QStringList& ids);
    MainArea mainArea() const;
    // "불러오는 중…" while the library scans, else "표시할 미디어가 없습니다".
    QString emptyText() const;
    QString statusCount() const;
    QString clickHelp() const;

    // MARK: gestures
    void activate(const MediaItem& item);
    void playNow(const MediaItem& item);
    QList<MediaItemMenuEntry> menu(const MediaItem& item) const;
    // `reveal` shows a file in the file manager.
    void perform(const MediaItem& item, const MediaItemMenuEntry& entry,
                 const std::function<void(const QString& path)>& reveal = {});

    // MARK: import and linking
    // Folders are linked (the first becomes the source), files copied into the store.
    void importDropped(const QList<QUrl>& urls);
    void importFiles(const QList<QUrl>& urls);
    void finishImport(const MediaLibrary::ImportResult& result);
    // Creates the named playlist and selects it; a blank name makes none.
    std::optional<QUuid> createPlaylist(const QString& name);
    void unlinkFolder(const QUrl& folder);
    // With the media disk missing nothing is opened: the caller shows the
    // missing-disk notice instead of a folder that does not exist.
    StorageFolderOutcome openStorageFolder(const std::function<bool(const QUrl&)>& open);

    // MARK: background work
    // The bin came on screen: reads the custom orders and starts the keyed
    // work; leaving the screen stops a duration prefetch.
    void appear();
    void disappear();
    bool isOnScreen() const { return m_onScreen; }
    QString durationTaskKey() const;
    // The videos of the whole library as "path|date" lines, sorted: the
    // warm-up runs again whenever this set changes, not only its size.
    QString prewarmKey() const;

signals:
    // Tab, sharing, source, selection, sort, summary or drop highlight.
    void stateChanged();
    // The shown items may have changed.
    void itemsChanged();

private:
    void invalidateItems();
    // A new search text filters the same source list again.
    void invalidateSearch();
    void itemsInvalidated();
    void runPrewarm();
    void runDurationWork();
    void loadSort();
    static bool isFolder(const QUrl& url);

    MediaLibrary& m_media;
    LiveController& m_live;
    MediaPlaylists& m_playlists;
    std::unique_ptr<MediaOrderStore> m_order;
    std::unique_ptr<MediaDurations> m_durations;
    std::unique_ptr<MediaBinDrag> m_drag;

    MediaBinTab m_tab = MediaBinTab::background;
    bool m_showsSharing = false;
    std::optional<QUrl> m_source;
    std::optional<MediaItem> m_selection;
    bool m_isDropTargeted = false;
    std::optional<QString> m_importSummary;
    QList<MediaLibrary::Skip> m_importSkipped;
    QString m_sortRaw;
    bool m_sortDescending = false;

    mutable std::optional<QList<MediaItem>> m_sourced;
    // The search keys of m_sourced's names, made on the first search over it.
    mutable QList<HangulSearch::Prepared> m_searchKeys;
    mutable std::optional<QList<MediaItem>> m_shown;
    bool m_onScreen = false;
    std::optional<QString> m_ranPrewarmKey;
    std::optional<QString> m_ranDurationKey;
};

} // namespace vesperon
