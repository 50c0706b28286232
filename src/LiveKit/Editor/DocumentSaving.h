#pragma once

#include <LiveKit/Editor/BulkResize.h>

#include <SongKit/Model/LibraryItem.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

class BackgroundWriter;
class DocumentSession;

// What the editing session writes to disk, all through one background writer
// so that the main thread never waits on the disk during a service: the open
// song's saves, at once or after the autosave delay; a backup copy of each
// song file before its first edit in the run, in turn with the writes; the
// save at quit, waited for at a bounded time; and the bulk resize, in turn
// with the saves.
//
// Guarantees: a song counts as saved from the moment its bytes are handed to
// the writer; a write that fails reports its Korean text and makes the edits
// unsaved again — with their library item when another song is open by then,
// so that they are written when that song is saved again. A part of the
// editing session, on the main thread.
class DocumentSaving : public QObject {
    Q_OBJECT

public:
    static constexpr int autosaveDelayMs = 2000;

    // The open song's unsaved mark, which the session keeps: saving clears it,
    // a failed write of the open song sets it again.
    DocumentSaving(const DocumentSession& session, std::function<void(bool unsaved)> markUnsaved,
                   std::function<QDateTime()> now);

    // BackgroundWriter::shared() unless set; it must outlive this part.
    BackgroundWriter& writer() const { return *m_writer; }
    void setWriter(BackgroundWriter& writer) { m_writer = &writer; }

    // Hands the open song to the writer when it has unsaved changes; true when it did.
    bool save();
    void scheduleAutosave() { m_autosave.start(); }
    void stopAutosave() { m_autosave.stop(); }
    bool autosavePending() const { return m_autosave.isActive(); }
    enum class QuitSave { nothingPending, saved, failed, timedOut };
    // Writes the open song's unsaved changes now and waits for the writer at
    // most `limitMs`. Blocks the main thread for at most `limitMs`.
    QuitSave saveBeforeQuit(int limitMs);

    // Where copies of song files go before their first edit in this run.
    QUrl backupFolder() const { return m_backupFolder; }
    void setBackupFolder(const QUrl& folder) { m_backupFolder = folder; }
    void backupOriginalOnce(const QUrl& url);

    // The open song's edits could not be written before another song opens:
    // they stay with its library item.
    void keepUnsaved();
    // True when the item comes back with edits kept for it, still in the
    // very document its library item caches.
    bool takeUnsaved(const LibraryItemPtr& item);

    // Runs the bulk resize on the writer's thread with this part's backup
    // folder; `finished` gets the result on the main thread (not when this
    // part is gone).
    void bulkResize(const QList<QUrl>& urls, int width, int height,
                    std::function<void(const BulkResizeResult&)> finished);

    const std::optional<QString>& saveFailure() const { return m_saveFailure; }
    // A save failure, or a notice shown in its place; none clears it.
    void setSaveFailure(const std::optional<QString>& text);
    const std::optional<QDateTime>& lastSavedAt() const { return m_lastSavedAt; }

signals:
    // saveFailure and lastSavedAt.
    void changed();

private:
    void written(const LibraryItemPtr& item, const SongPtr& song, const std::optional<QString>& failure);

    const DocumentSession& m_session;
    std::function<void(bool)> m_markUnsaved;
    std::function<QDateTime()> m_now;
    BackgroundWriter* m_writer;
    QTimer m_autosave;
    QSet<QString> m_backedUpDocuments;
    QUrl m_backupFolder;
    std::optional<QString> m_saveFailure;
    std::optional<QDateTime> m_lastSavedAt;

    // Songs left with edits that could not be written when another song was
    // opened: the library item and the very document that holds the edits.
    struct Unsaved {
        LibraryItemPtr item;
        SongPtr document;
    };
    QList<Unsaved> m_unsaved;
};

} // namespace vesperon
