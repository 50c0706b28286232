#pragma once

#include <LiveKit/Editor/BulkResize.h>
#include <LiveKit/Editor/DocumentSaving.h>
#include <LiveKit/Editor/DocumentUndo.h>
#include <LiveKit/SlideGrid/SlideSection.h>
#include <LiveKit/Editor/SongReading.h>

#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Values/SongArrangement.h>

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class BackgroundWriter;
class LiveController;

// The open song's editing session, owned by the live controller: opening,
// closing, reloading and deleting songs, the grid's sections, the arrangement,
// and the cycle every change of the open song goes through — request(edit)
// runs the change, and only when it ran: a backup copy of the file once per
// run, an undo step of the song as it was, the unsaved flag, the lists
// rebuilt, live and staged positions re-validated, and the save (at once or
// 2 s after the last edit) through the background writer — with undo, redo
// and saving. It changes the controller's open song only through the
// controller's public editing face.
//
// Guarantees: a refused or failed edit leaves no undo step, no unsaved mark
// and no write; edits that could not be written are never left marked saved,
// not even when another song is opened (they stay with their library item and
// are written when it is saved again); the library item's cached song is
// always the object being edited, so undone edits never come back; nothing is
// sent to the outputs; the main thread never waits on the disk for a save.
// Only the program's own song format is written. Lives on the main thread.
class DocumentSession : public QObject {
    Q_OBJECT

public:
    enum class SaveTiming { now, later };

    static constexpr int autosaveDelayMs = DocumentSaving::autosaveDelayMs;
    static constexpr int notesBurstMs = 1000;

    // One entry of the open song's list: a slide and the group it is played in.
    struct OpenSlide {
        SlideGroupPtr group;
        SlidePtr slide;
        bool operator==(const OpenSlide&) const = default;
    };

    explicit DocumentSession(LiveController& live);

    // The open song, its library item and its slides in play order (document
    // order, or the chosen arrangement's). The one record of the open song:
    // views read it here and keep no copy.
    LibraryItemPtr openItem() const { return m_openItem; }
    SongPtr openDocument() const { return m_openDocument; }
    const QList<OpenSlide>& openSlides() const { return m_openSlides; }
    // Raised by every change of the open song's content, so that a copy made
    // of one of its slides can tell whether it is still current.
    int contentRevision() const { return m_contentRevision; }

    // Makes the item's song the open song: its cached document, else read
    // from its file on this thread (restoring a session goes on with the
    // song's slides at once). Overtakes a load still reading.
    void open(const LibraryItemPtr& item);
    // The operator's open: at once when the item holds its song; else the file
    // is read and decoded on a worker while the open song stays, and opened
    // back on the main thread as open() does — unless another open or load
    // came meanwhile, which wins. A file that cannot be read ends as in
    // open(), unless `failed` is given: then it gets the reader's Korean
    // description and the open song stays as it was. `done` is told once how
    // the request ended (after `failed`), on the main thread — also when the
    // item held its song and opened at once — unless this session went away.
    enum class OpenOutcome { opened, failed, overtaken, nothingToOpen };
    using OpenDone = std::function<void(OpenOutcome outcome, const QString& description)>;
    void load(const LibraryItemPtr& item, std::function<void(const QString& description)> failed = {},
              OpenDone done = {});
    // Starts reading a song file off the main thread; by default on a pool of
    // its own. Tests hold reads back and finish them in the order they choose.
    using SongRead = SongReading::SongRead;
    using SongReader = SongReading::Reader;
    void setSongReader(SongReader reader) { m_reading.setReader(std::move(reader)); }
    // Hands the open song to the writer when it has unsaved changes; true when
    // it did. Never waits on the disk: the song is encoded here and written on
    // the writer's thread. It counts as saved from then on; a write that fails
    // sets saveFailure() and makes its edits unsaved again (with their library
    // item, when another song is open by then). lastSavedAt() follows the disk.
    bool save() { return m_saving->save(); }
    // The writer of the song files (BackgroundWriter::shared() unless set); it
    // must outlive this editor.
    void setWriter(BackgroundWriter& writer) { m_saving->setWriter(writer); }

    using QuitSave = DocumentSaving::QuitSave;
    // The program is ending: writes the open song's unsaved changes now, not
    // after the autosave delay. The write runs on the writer's thread and is
    // waited for at most `limitMs`, so a file system that hangs cannot hold
    // the program up; a write that fails or runs out of time is logged. An
    // unfinished write leaves the old file whole (the file is replaced
    // atomically). Blocks the main thread for at most `limitMs`.
    QuitSave saveBeforeQuit(int limitMs);
    // Drops the open song without saving.
    void closeSong();
    // Reads the open song again after another part of the program rewrote its
    // file: once every write this session asked for has landed, the file is
    // read off the main thread and opened as load() does; `done` is told how
    // it ended (overtaken when another song was opened meanwhile, nothing to
    // open without an open song). The main thread never waits on the disk.
    void reloadOpenSong(OpenDone done = {});
    // Moves the item's file to the desktop's trash (never unlinks it); true on success.
    bool deleteSong(const LibraryItemPtr& item);

    // Runs an edit of the open song as one step of the editing cycle; the
    // edit answers whether it changed the song. Only an edit that ran records
    // an undo step (of the song as it was before), marks the song unsaved and
    // saves it, now or after the autosave delay. A refused edit (false) has
    // changed nothing and leaves nothing behind; an edit that fails (throws an
    // Error) midway is undone at once: the song is put back as it was, and
    // nothing is recorded, marked or saved either. False without an open
    // song, and when the edit was refused or failed.
    bool request(const std::function<bool(Song&)>& edit, SaveTiming timing);

    void scheduleAutosave() { m_saving->scheduleAutosave(); }
    void backupOriginalOnce(const QUrl& url) { m_saving->backupOriginalOnce(url); }

    // Undo and redo of the open song; false when there was nothing to do.
    bool undo();
    bool redo();
    // Replaces the open song with a snapshot; a snapshot that does not decode changes nothing.
    void restoreSnapshot(const QByteArray& data);
    void syncUndoFlags();

    // Notes typed into the notes field: a run of changes less than a second
    // apart is one undo step. Only autosaves; lists and pictures stay.
    void setSlideNotes(const QString& notes, const SlidePtr& slide);
    bool notesBurstOpen() const { return m_notesBurst.isActive(); }

    // Shows the open song in the arrangement's order, or in document order for none.
    void selectArrangement(const std::optional<SongArrangement>& arrangement);
    const std::optional<SongArrangement>& arrangement() const { return m_arrangement; }

    const QList<SlideSection>& slideSections() const { return m_slideSections; }
    void rebuildSlideSections();
    // The open song's authored size truncated to whole pixels; none without a
    // song, or for a size that is not a finite number within the integer range.
    std::optional<QSize> openSongSize() const;

    // Observers of slide content (thumbnails): told a slide's uuid when it changed.
    void setSlideContentObserver(const void* key, std::function<void(const QString& slideID)> callback);
    void removeSlideContentObserver(const void* key);
    void notifySlideContentObservers(const QString& slideID);

    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    bool autosavePending() const { return m_saving->autosavePending(); }
    const std::optional<QString>& saveFailure() const { return m_saving->saveFailure(); }
    void clearSaveFailure() { m_saving->setSaveFailure(std::nullopt); }
    // A notice for the operator that is no save failure (the pointer given back
    // after a stall) shows in the same place; the next successful save clears it.
    void showNotice(const QString& text) { m_saving->setSaveFailure(text); }
    const std::optional<QString>& deleteFailure() const { return m_deleteFailure; }
    void clearDeleteFailure();
    // The Korean text of the last song that could not be opened; none after a good opening.
    const std::optional<QString>& openFailure() const { return m_openFailure; }
    const std::optional<QDateTime>& lastSavedAt() const { return m_saving->lastSavedAt(); }
    const DocumentUndo& undoManager() const { return m_undo; }

    // Where copies of song files go before their first edit in this run.
    QUrl backupFolder() const { return m_saving->backupFolder(); }
    void setBackupFolder(const QUrl& folder) { m_saving->setBackupFolder(folder); }

    // The open song was rescaled on disk by a bulk resize: the song in memory
    // follows, as one edit, so that its next save keeps both the new size and
    // any edits not yet written. The written file becomes the song's own file.
    void adoptBulkResize(const QUrl& writtenFile, QSize size);
    // Runs the bulk resize on a worker thread with this editor's backup
    // folder; back on the main thread the open song adopts a resize of its
    // file, then `done` gets the result (not called when this editor is gone).
    void bulkResize(const QList<QUrl>& urls, int width, int height, std::function<void(const BulkResizeResult&)> done);

signals:
    // hasUnsavedChanges, canUndo, canRedo, the failures, lastSavedAt, the
    // arrangement and the sections.
    void changed();

private:
    void setHasUnsavedChanges(bool unsaved);
    void setOpenItem(const LibraryItemPtr& item);
    void beginOpening(const LibraryItemPtr& item);
    void finishOpening(const LibraryItemPtr& item, const std::optional<QString>& failure);
    void setOpenDocument(const SongPtr& document);
    void setOpenSlides(const QList<OpenSlide>& slides);
    void noteContentChanged() { ++m_contentRevision; }
    void showDocument(const SongPtr& song);
    void listDocumentOrder();
    void relist();
    // After the song changed: the save (now or later) and the lists rebuilt.
    void saveAndRelist(SaveTiming timing);
    SongPtr replaceDocument(const QByteArray& data);
    void stagedAfterOpening();
    void endNotesBurst();

    LiveController& m_live;
    SongReading m_reading;
    LibraryItemPtr m_openItem;
    SongPtr m_openDocument;
    QList<OpenSlide> m_openSlides;
    int m_contentRevision = 0;
    DocumentUndo m_undo;
    bool m_hasUnsavedChanges = false;
    bool m_canUndo = false;
    bool m_canRedo = false;
    std::optional<SongArrangement> m_arrangement;
    QList<SlideSection> m_slideSections;
    std::optional<QString> m_deleteFailure;
    std::optional<QString> m_openFailure;
    QTimer m_notesBurst;
    QHash<const void*, std::function<void(const QString&)>> m_slideContentObservers;
    // Declared last: its callbacks read the fields above.
    std::unique_ptr<DocumentSaving> m_saving;
};

} // namespace vesperon
