/*
 * Passes each call on to one of three parts and keeps no state of its own. Opening, saving, undo,
 * the arrangement and content observers go to the document session; slide, group, lyrics,
 * background and clipboard work goes to the slide edits; the slide being edited has its own small
 * part. Results come back unchanged, so the rules on refusal, failure and timing are those of the
 * part that does the work. Callbacks taken by value are moved along, not copied.
 */
#include "LiveEditingFace.h"

#include "DocumentSession.h"
#include "EditingSlide.h"
#include "SongEdits.h"

#include <utility>

namespace vesperon {

LibraryItemPtr LiveEditingFace::openItem() const
{
    return editingPart().openItem();
}

SongPtr LiveEditingFace::openDocument() const
{
    return editingPart().openDocument();
}

// The reference is to the session's own list, which is rebuilt after edits. Copy what must outlive
// the next change of the song.
const QList<DocumentSession::OpenSlide>& LiveEditingFace::openSlides() const
{
    return editingPart().openSlides();
}

// Keep the number next to anything derived from a slide and compare it later: a different value
// means the song's content has changed since.
int LiveEditingFace::contentRevision() const
{
    return editingPart().contentRevision();
}

const QList<SlideSection>& LiveEditingFace::slideSections() const
{
    return editingPart().slideSections();
}

const std::optional<SongArrangement>& LiveEditingFace::arrangement() const
{
    return editingPart().arrangement();
}

void LiveEditingFace::selectArrangement(const std::optional<SongArrangement>& arrangement)
{
    editingPart().selectArrangement(arrangement);
}

std::optional<QSize> LiveEditingFace::openSongSize() const
{
    return editingPart().openSongSize();
}

// Takes the session's open(), not load(): a song that is not cached is read on the calling thread,
// so the slides are there when this returns.
void LiveEditingFace::openNow(const LibraryItemPtr& item)
{
    editingPart().open(item);
}

// An empty `failed` has a meaning of its own and is passed on as it is: an unreadable file then
// ends as in openNow() instead of leaving the open song in place.
void LiveEditingFace::loadSong(const LibraryItemPtr& item, std::function<void(const QString& description)> failed,
                               DocumentSession::OpenDone done)
{
    editingPart().load(item, std::move(failed), std::move(done));
}

void LiveEditingFace::reloadOpenSong(DocumentSession::OpenDone done)
{
    editingPart().reloadOpenSong(std::move(done));
}

void LiveEditingFace::closeSong()
{
    editingPart().closeSong();
}

bool LiveEditingFace::deleteSong(const LibraryItemPtr& item)
{
    return editingPart().deleteSong(item);
}

void LiveEditingFace::setSongReader(DocumentSession::SongReader reader)
{
    editingPart().setSongReader(std::move(reader));
}

// The edit runs before this returns, which is why it is taken by reference and the result can tell
// whether it ran. It must return false only if it left the song untouched.
bool LiveEditingFace::requestSongEdit(const std::function<bool(Song&)>& edit, DocumentSession::SaveTiming timing)
{
    return editingPart().request(edit, timing);
}

// Goes to the session directly, not through requestSongEdit(), because typing is grouped: changes
// 400 ms apart share one undo step, while a pause of 1000 ms or more starts another.
void LiveEditingFace::setSlideNotes(const QString& notes, const SlidePtr& slide)
{
    editingPart().setSlideNotes(notes, slide);
}

bool LiveEditingFace::undo()
{
    return editingPart().undo();
}

bool LiveEditingFace::redo()
{
    return editingPart().redo();
}

// Reads a flag the session keeps, not the undo stack itself; undoCount() below asks the stack.
bool LiveEditingFace::canUndo() const
{
    return editingPart().canUndo();
}

bool LiveEditingFace::canRedo() const
{
    return editingPart().canRedo();
}

// True means the song was handed to the writer, not that it is on disk. A later write failure
// shows in saveFailure() and makes the edits unsaved again.
bool LiveEditingFace::saveSong()
{
    return editingPart().save();
}

DocumentSession::QuitSave LiveEditingFace::saveBeforeQuit(int limitMs)
{
    return editingPart().saveBeforeQuit(limitMs);
}

bool LiveEditingFace::hasUnsavedChanges() const
{
    return editingPart().hasUnsavedChanges();
}

bool LiveEditingFace::autosavePending() const
{
    return editingPart().autosavePending();
}

const std::optional<QString>& LiveEditingFace::saveFailure() const
{
    return editingPart().saveFailure();
}

// Also removes an operator notice, since the session keeps notices in the same field as save
// failures.
void LiveEditingFace::clearSaveFailure()
{
    editingPart().clearSaveFailure();
}

const std::optional<QDateTime>& LiveEditingFace::lastSavedAt() const
{
    return editingPart().lastSavedAt();
}

const std::optional<QString>& LiveEditingFace::deleteFailure() const
{
    return editingPart().deleteFailure();
}

void LiveEditingFace::clearDeleteFailure()
{
    editingPart().clearDeleteFailure();
}

const std::optional<QString>& LiveEditingFace::openFailure() const
{
    return editingPart().openFailure();
}

// The callback is held under the key, which serves only as an identity. An observer whose callback
// refers to itself must be removed with the same pointer before it is destroyed.
void LiveEditingFace::setSlideContentObserver(const void* key, std::function<void(const QString& slideID)> callback)
{
    editingPart().setSlideContentObserver(key, std::move(callback));
}

void LiveEditingFace::removeSlideContentObserver(const void* key)
{
    editingPart().removeSlideContentObserver(key);
}

void LiveEditingFace::notifySlideContentObservers(const QString& slideID)
{
    editingPart().notifySlideContentObservers(slideID);
}

// The result arrives through `done` on the main thread after this has returned, so anything `done`
// captures has to live until then.
void LiveEditingFace::bulkResize(const QList<QUrl>& urls, int width, int height,
                                 std::function<void(const BulkResizeResult&)> done)
{
    editingPart().bulkResize(urls, width, height, std::move(done));
}

void LiveEditingFace::moveSlides(const QList<int>& indices, int gap, const SlideGroupPtr& group)
{
    editsPart().moveSlides(indices, gap, group);
}

void LiveEditingFace::moveSlidesToGroup(const QList<int>& indices, const SlideGroupPtr& group)
{
    editsPart().moveSlidesToGroup(indices, group);
}

void LiveEditingFace::groupSlidesAsNewGroup(const QList<int>& indices, const GroupPreset& preset)
{
    editsPart().groupSlidesAsNewGroup(indices, preset);
}

void LiveEditingFace::startGroupAtSlide(int index, const GroupPreset& preset)
{
    editsPart().startGroupAtSlide(index, preset);
}

void LiveEditingFace::moveSlideToGroup(int index, const SlideGroupPtr& group)
{
    editsPart().moveSlideToGroup(index, group);
}

bool LiveEditingFace::renameGroup(const SlideGroupPtr& group, const QString& name)
{
    return editsPart().renameGroup(group, name);
}

void LiveEditingFace::deleteSlides(const QList<int>& indices)
{
    editsPart().deleteSlides(indices);
}

void LiveEditingFace::addSlideAfter(int index, SongEdits::ClearText clearsText)
{
    editsPart().addSlideAfter(index, clearsText);
}

void LiveEditingFace::setSlideLyrics(const QString& text, int index)
{
    editsPart().setSlideLyrics(text, index);
}

void LiveEditingFace::clearSlideBackground(int index)
{
    editsPart().clearSlideBackground(index);
}

void LiveEditingFace::setSlideBackground(const MediaItem& item, int index)
{
    editsPart().setSlideBackground(item, index);
}

void LiveEditingFace::noteSlideContentChanged(std::optional<int> index)
{
    editsPart().noteSlideContentChanged(index);
}

bool LiveEditingFace::showsGroupHeaders() const
{
    return editsPart().showsGroupHeaders();
}

QString LiveEditingFace::slideLyrics(int index) const
{
    return editsPart().slideLyrics(index);
}

bool LiveEditingFace::canQuickEditLyrics(int index) const
{
    return editsPart().canQuickEditLyrics(index);
}

std::optional<MediaCue> LiveEditingFace::slideBackground(int index) const
{
    return editsPart().slideBackground(index);
}

int LiveEditingFace::copySlides(const QList<int>& indices)
{
    return editsPart().copySlides(indices);
}

int LiveEditingFace::pasteSlides(std::optional<int> anchor)
{
    return editsPart().pasteSlides(anchor);
}

bool LiveEditingFace::canPasteSlides()
{
    return editsPart().canPasteSlides();
}

std::optional<int> LiveEditingFace::editingSlideIndex() const
{
    return editingSlidePart().index();
}

// Setting the index it already has, such as 3 when it is 3, announces nothing. Passing none clears
// it, and that is announced if a slide was set.
void LiveEditingFace::setEditingSlideIndex(std::optional<int> index)
{
    editingSlidePart().setIndex(index);
}

// Never above DocumentUndo::limit: after 51 recorded edits it still gives 50, so an unchanged
// count does not prove that no edit was recorded.
qsizetype LiveEditingFace::undoCount() const
{
    return editingPart().undoManager().undoCount();
}

} // namespace vesperon
