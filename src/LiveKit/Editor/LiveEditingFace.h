#pragma once

#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/Editor/SongEdits.h>

#include <MediaKit/MediaBin/MediaItem.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Values/MediaCue.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

class EditingSlide;
struct GroupPreset;

// The open song and its editing cycle, as the live controller offers them:
// opening, reloading, closing and deleting songs, the slide and group edits
// of the open song and its slide clipboard, and the slide the editor is on.
// Every edit is one request of the editing session, so undo, the unsaved mark
// and the save follow only an edit that ran. Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LiveEditingFace {
public:
    using OpenSlide = DocumentSession::OpenSlide;
    using SaveTiming = DocumentSession::SaveTiming;
    using OpenOutcome = DocumentSession::OpenOutcome;
    using OpenDone = DocumentSession::OpenDone;
    using QuitSave = DocumentSession::QuitSave;
    using SongRead = DocumentSession::SongRead;
    using SongReader = DocumentSession::SongReader;
    using ClearText = SongEdits::ClearText;

    // The open song, its library item, its listed slides (with the group each
    // plays in), its sections and arrangement, and its editing cycle: opening,
    // reloading, closing and deleting songs; an edit is a request, and only one
    // that ran records an undo step, marks the song unsaved and saves it.
    LibraryItemPtr openItem() const;
    SongPtr openDocument() const;
    const QList<OpenSlide>& openSlides() const;
    int contentRevision() const;
    const QList<SlideSection>& slideSections() const;
    const std::optional<SongArrangement>& arrangement() const;
    void selectArrangement(const std::optional<SongArrangement>& arrangement);
    std::optional<QSize> openSongSize() const;
    void openNow(const LibraryItemPtr& item);
    void loadSong(const LibraryItemPtr& item, std::function<void(const QString& description)> failed = {},
                  OpenDone done = {});
    void reloadOpenSong(OpenDone done = {});
    void closeSong();
    bool deleteSong(const LibraryItemPtr& item);
    void setSongReader(SongReader reader);
    bool requestSongEdit(const std::function<bool(Song&)>& edit, SaveTiming timing);
    void setSlideNotes(const QString& notes, const SlidePtr& slide);
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    bool saveSong();
    QuitSave saveBeforeQuit(int limitMs);
    bool hasUnsavedChanges() const;
    bool autosavePending() const;
    const std::optional<QString>& saveFailure() const;
    void clearSaveFailure();
    const std::optional<QDateTime>& lastSavedAt() const;
    const std::optional<QString>& deleteFailure() const;
    void clearDeleteFailure();
    const std::optional<QString>& openFailure() const;
    void setSlideContentObserver(const void* key, std::function<void(const QString& slideID)> callback);
    void removeSlideContentObserver(const void* key);
    void notifySlideContentObservers(const QString& slideID);
    void bulkResize(const QList<QUrl>& urls, int width, int height, std::function<void(const BulkResizeResult&)> done);

    // Slide and group edits of the open song and its slide clipboard; each is
    // one step of the editing cycle, indexes into openSlides().
    void moveSlides(const QList<int>& indices, int gap, const SlideGroupPtr& group = nullptr);
    void moveSlidesToGroup(const QList<int>& indices, const SlideGroupPtr& group);
    void groupSlidesAsNewGroup(const QList<int>& indices, const GroupPreset& preset);
    void startGroupAtSlide(int index, const GroupPreset& preset);
    void moveSlideToGroup(int index, const SlideGroupPtr& group);
    bool renameGroup(const SlideGroupPtr& group, const QString& name);
    void deleteSlides(const QList<int>& indices);
    void addSlideAfter(int index, ClearText clearsText);
    void setSlideLyrics(const QString& text, int index);
    void clearSlideBackground(int index);
    void setSlideBackground(const MediaItem& item, int index);
    void noteSlideContentChanged(std::optional<int> index);
    bool showsGroupHeaders() const;
    QString slideLyrics(int index) const;
    bool canQuickEditLyrics(int index) const;
    std::optional<MediaCue> slideBackground(int index) const;
    int copySlides(const QList<int>& indices);
    int pasteSlides(std::optional<int> anchor);
    bool canPasteSlides();

    // The slide the slide editor opens on; observers hear only of a change.
    std::optional<int> editingSlideIndex() const;
    void setEditingSlideIndex(std::optional<int> index);

    // Undo steps recorded for the open song.
    qsizetype undoCount() const;

protected:
    ~LiveEditingFace() = default;

    // The parts that keep the feature, owned by the live controller.
    virtual DocumentSession& editingPart() const = 0;
    virtual SongEdits& editsPart() const = 0;
    virtual EditingSlide& editingSlidePart() const = 0;
};

} // namespace vesperon
