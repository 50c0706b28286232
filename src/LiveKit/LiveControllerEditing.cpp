/*
 * Forwards song and slide work to four keepers. m_editing covers opening, saving, undo and content
 * observers; m_edits covers changes to slides and groups; m_runningOrder covers the browse list;
 * m_editingSlide holds the index of the slide being edited. No forwarder calls a second keeper to
 * bring it into step, so any such link has to exist between the parts themselves. Slide indices
 * pass through unchecked, and callbacks taken by value are moved on to the part that uses them.
 */
#include "LiveController.h"

#include "DocumentSession.h"
#include "EditingSlide.h"
#include "RunningOrder.h"
#include "SongEdits.h"

#include <utility>

namespace vesperon {

// The open song, its edits and the running order: the controller's face, handed to the part that keeps it.

LibraryItemPtr LiveController::openItem() const
{
    return m_editing->openItem();
}

SongPtr LiveController::openDocument() const
{
    return m_editing->openDocument();
}

const QList<DocumentSession::OpenSlide>& LiveController::openSlides() const
{
    return m_editing->openSlides();
}

int LiveController::contentRevision() const
{
    return m_editing->contentRevision();
}

const QList<SlideSection>& LiveController::slideSections() const
{
    return m_editing->slideSections();
}

// An empty optional means no arrangement is selected, and selectArrangement() accepts the same
// empty value to return to that state.
const std::optional<SongArrangement>& LiveController::arrangement() const
{
    return m_editing->arrangement();
}

void LiveController::selectArrangement(const std::optional<SongArrangement>& arrangement)
{
    m_editing->selectArrangement(arrangement);
}

std::optional<QSize> LiveController::openSongSize() const
{
    return m_editing->openSongSize();
}

// Takes no callbacks, unlike loadSong(), so a caller that must be told about the outcome through a
// function should use loadSong() instead.
void LiveController::openNow(const LibraryItemPtr& item)
{
    m_editing->open(item);
}

// Both callbacks are moved on, each with its own job: failed receives a description as text, done
// is the DocumentSession's completion type. The item is passed by const reference and stays the
// caller's.
void LiveController::loadSong(const LibraryItemPtr& item, std::function<void(const QString& description)> failed,
                              DocumentSession::OpenDone done)
{
    m_editing->load(item, std::move(failed), std::move(done));
}

void LiveController::reloadOpenSong(DocumentSession::OpenDone done)
{
    m_editing->reloadOpenSong(std::move(done));
}

void LiveController::closeSong()
{
    m_editing->closeSong();
}

bool LiveController::deleteSong(const LibraryItemPtr& item)
{
    return m_editing->deleteSong(item);
}

void LiveController::setSongReader(DocumentSession::SongReader reader)
{
    m_editing->setSongReader(std::move(reader));
}

// Two separate booleans are in play: the edit function returns one to DocumentSession after
// working on the Song, and this method returns the session's own answer to the request. The timing
// argument travels with the edit, so a caller picks it per edit and not as a lasting setting.
bool LiveController::requestSongEdit(const std::function<bool(Song&)>& edit, DocumentSession::SaveTiming timing)
{
    return m_editing->request(edit, timing);
}

void LiveController::setSlideNotes(const QString& notes, const SlidePtr& slide)
{
    m_editing->setSlideNotes(notes, slide);
}

bool LiveController::undo()
{
    return m_editing->undo();
}

bool LiveController::redo()
{
    return m_editing->redo();
}

bool LiveController::canUndo() const
{
    return m_editing->canUndo();
}

bool LiveController::canRedo() const
{
    return m_editing->canRedo();
}

bool LiveController::saveSong()
{
    return m_editing->save();
}

// Returns a QuitSave and not the plain bool of saveSong(), so code that quits must look at which
// outcome it got instead of testing for true. The limit is handed on in milliseconds.
DocumentSession::QuitSave LiveController::saveBeforeQuit(int limitMs)
{
    return m_editing->saveBeforeQuit(limitMs);
}

bool LiveController::hasUnsavedChanges() const
{
    return m_editing->hasUnsavedChanges();
}

bool LiveController::autosavePending() const
{
    return m_editing->autosavePending();
}

const std::optional<QString>& LiveController::saveFailure() const
{
    return m_editing->saveFailure();
}

// Failures stay readable through their getters until cleared, and saving and deleting each have a
// clear call of their own; clearing one makes no call for the other.
void LiveController::clearSaveFailure()
{
    m_editing->clearSaveFailure();
}

const std::optional<QDateTime>& LiveController::lastSavedAt() const
{
    return m_editing->lastSavedAt();
}

const std::optional<QString>& LiveController::deleteFailure() const
{
    return m_editing->deleteFailure();
}

void LiveController::clearDeleteFailure()
{
    m_editing->clearDeleteFailure();
}

const std::optional<QString>& LiveController::openFailure() const
{
    return m_editing->openFailure();
}

// The key is an untyped address that serves as the observer's identity, so the same pointer must
// be given to removeSlideContentObserver(). An observer that captures an object should be removed
// before that object is destroyed.
void LiveController::setSlideContentObserver(const void* key, std::function<void(const QString& slideID)> callback)
{
    m_editing->setSlideContentObserver(key, std::move(callback));
}

void LiveController::removeSlideContentObserver(const void* key)
{
    m_editing->removeSlideContentObserver(key);
}

void LiveController::notifySlideContentObservers(const QString& slideID)
{
    m_editing->notifySlideContentObservers(slideID);
}

void LiveController::bulkResize(const QList<QUrl>& urls, int width, int height,
                                std::function<void(const BulkResizeResult&)> done)
{
    m_editing->bulkResize(urls, width, height, std::move(done));
}

// Takes a gap as well as a group, so the caller says where the slides land; moveSlidesToGroup()
// takes the group alone and leaves the position to SongEdits.
void LiveController::moveSlides(const QList<int>& indices, int gap, const SlideGroupPtr& group)
{
    m_edits->moveSlides(indices, gap, group);
}

void LiveController::moveSlidesToGroup(const QList<int>& indices, const SlideGroupPtr& group)
{
    m_edits->moveSlidesToGroup(indices, group);
}

void LiveController::groupSlidesAsNewGroup(const QList<int>& indices, const GroupPreset& preset)
{
    m_edits->groupSlidesAsNewGroup(indices, preset);
}

void LiveController::startGroupAtSlide(int index, const GroupPreset& preset)
{
    m_edits->startGroupAtSlide(index, preset);
}

// Singular form for one index. The plural moveSlidesToGroup() is a separate SongEdits method, so a
// change to one should be checked against the other.
void LiveController::moveSlideToGroup(int index, const SlideGroupPtr& group)
{
    m_edits->moveSlideToGroup(index, group);
}

bool LiveController::renameGroup(const SlideGroupPtr& group, const QString& name)
{
    return m_edits->renameGroup(group, name);
}

void LiveController::deleteSlides(const QList<int>& indices)
{
    m_edits->deleteSlides(indices);
}

// The ClearText argument makes each caller state whether the new slide's text is cleared, which
// reads more plainly at the call than a bare bool.
void LiveController::addSlideAfter(int index, SongEdits::ClearText clearsText)
{
    m_edits->addSlideAfter(index, clearsText);
}

void LiveController::setSlideLyrics(const QString& text, int index)
{
    m_edits->setSlideLyrics(text, index);
}

void LiveController::clearSlideBackground(int index)
{
    m_edits->clearSlideBackground(index);
}

void LiveController::setSlideBackground(const MediaItem& item, int index)
{
    m_edits->setSlideBackground(item, index);
}

// With an index the notice concerns that slide; with std::nullopt it names none. A plain int
// converts by itself, so passing 0 means the first index and not "no slide".
void LiveController::noteSlideContentChanged(std::optional<int> index)
{
    m_edits->noteSlideContentChanged(index);
}

bool LiveController::showsGroupHeaders() const
{
    return m_edits->showsGroupHeaders();
}

QString LiveController::slideLyrics(int index) const
{
    return m_edits->slideLyrics(index);
}

bool LiveController::canQuickEditLyrics(int index) const
{
    return m_edits->canQuickEditLyrics(index);
}

std::optional<MediaCue> LiveController::slideBackground(int index) const
{
    return m_edits->slideBackground(index);
}

int LiveController::copySlides(const QList<int>& indices)
{
    return m_edits->copySlides(indices);
}

// The anchor is optional, so pasting can be asked for with no slide chosen. The count comes back
// as an int from SongEdits, as with copySlides().
int LiveController::pasteSlides(std::optional<int> anchor)
{
    return m_edits->pasteSlides(anchor);
}

// Not const, unlike canUndo() and canRedo(), so it cannot be called through a const
// LiveController.
bool LiveController::canPasteSlides()
{
    return m_edits->canPasteSlides();
}

void LiveController::loadRunningOrder(const QList<RunningOrder::Entry>& songs)
{
    m_runningOrder->loadRunningOrder(songs);
}

void LiveController::clearRunningOrder()
{
    m_runningOrder->clearRunningOrder();
}

const QList<BrowseSection>& LiveController::browseSections() const
{
    return m_runningOrder->browseSections();
}

const QList<RunningOrder::Entry>& LiveController::browseSongList() const
{
    return m_runningOrder->browseSongList();
}

// Index 0 is a real position, so compare against std::nullopt or use has_value() to find out
// whether there is a current song.
std::optional<int> LiveController::browseSongIndex() const
{
    return m_runningOrder->browseSongIndex();
}

bool LiveController::showsRunningOrder() const
{
    return m_runningOrder->showsRunningOrder();
}

void LiveController::setShowsRunningOrder(bool shows)
{
    m_runningOrder->setShowsRunningOrder(shows);
}

std::optional<int> LiveController::editingSlideIndex() const
{
    return m_editingSlide->index();
}

// std::nullopt clears the editing slide. The index is not compared here with the number of open
// slides.
void LiveController::setEditingSlideIndex(std::optional<int> index)
{
    m_editingSlide->setIndex(index);
}

// Reaches through the editing session to its undo manager, the one forwarder here that goes two
// steps deep. qsizetype is signed, so comparing it with an int raises no signed and unsigned
// mismatch.
qsizetype LiveController::undoCount() const
{
    return m_editing->undoManager().undoCount();
}

} // namespace vesperon
