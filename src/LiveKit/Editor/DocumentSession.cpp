/*
 * Holds the one song being edited and takes it through opening, editing, undo, saving and closing.
 * Opening runs beginOpening, which saves and clears what belongs to the previous song, and then
 * finishOpening, which shows the new song or empties the slide list. Edits change the Song in
 * place after its encoded state was taken; undo and redo decode such a state into a new Song that
 * takes the place of the open one. Live and preview positions are indexes into m_openSlides, so
 * they are set again after the list changes. Disk writes go through DocumentSaving, which calls
 * back to set or clear the unsaved mark.
 */
#include "DocumentSession.h"

#include <LiveKit/LiveController.h>
#include <LiveKit/LiveParts.h>
#include <LiveKit/LiveKitLog.h>
#include <LiveKit/Playlists/RunningOrder.h>
#include <LiveKit/SlideGrid/SlideSections.h>

#include <Platform/Log/Assert.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Core/Error.h>
#include <Platform/Log/SystemErrorText.h>
#include <Platform/Storage/Trash.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Values/SlideResolution.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace vesperon {

namespace {

// A slide's place in this list is its position in the song: groups of two and three slides give
// positions 0 to 4, and the second group starts at 2. Groups without slides take up no position.
QList<DocumentSession::OpenSlide> documentOrder(const Song& song)
{
    QList<DocumentSession::OpenSlide> slides;
    for (const SlideGroupPtr& group : song.groups) {
        for (const SlidePtr& slide : std::as_const(group->slides))
            slides.append({group, slide});
    }
    return slides;
}

QString openFailureText(const LibraryItem& item, const QString& description)
{
    return QStringLiteral("'") + item.info.title + QStringLiteral("'을(를) 열지 못했습니다: ") + description;
}

} // namespace

// The live controller is the QObject parent and so owns the session. DocumentSaving receives *this
// while the session is still being built, which works because its constructor keeps the reference
// without reading through it.
DocumentSession::DocumentSession(LiveController& live)
    : QObject(&live)
    , m_live(live)
    , m_saving(std::make_unique<DocumentSaving>(
          *this, [this](bool unsaved) { setHasUnsavedChanges(unsaved); }, [this] { return m_live.now(); }))
{
    connect(m_saving.get(), &DocumentSaving::changed, this, &DocumentSession::changed);
    // No slot is connected to this timer; setSlideNotes just asks whether it is still running to
    // tell a continued burst from a new one.
    m_notesBurst.setSingleShot(true);
    m_notesBurst.setInterval(notesBurstMs);
}

// MARK: observed fields

void DocumentSession::setHasUnsavedChanges(bool unsaved)
{
    if (m_hasUnsavedChanges == unsaved)
        return;
    m_hasUnsavedChanges = unsaved;
    emit changed();
}

void DocumentSession::clearDeleteFailure()
{
    if (!m_deleteFailure)
        return;
    m_deleteFailure.reset();
    emit changed();
}

// m_canUndo and m_canRedo are copies of what m_undo reports, kept so that changed() goes out when
// one of them flips. Call this after each operation that may alter the undo steps, or observers
// keep seeing the old flags.
void DocumentSession::syncUndoFlags()
{
    if (m_canUndo == m_undo.canUndo() && m_canRedo == m_undo.canRedo())
        return;
    m_canUndo = m_undo.canUndo();
    m_canRedo = m_undo.canRedo();
    emit changed();
}

// The running order position is synced even when the same item is set again; the open-song note
// goes out on a real change.
void DocumentSession::setOpenItem(const LibraryItemPtr& item)
{
    if (m_openItem != item) {
        m_openItem = item;
        m_live.noteOpenSongChanged();
    }
    LiveParts(m_live).runningOrder().syncRunningOrderPosition();
}

// m_openSlides still lists the previous song's slides after this call, so callers must set the
// list again before positions are worked out.
void DocumentSession::setOpenDocument(const SongPtr& document)
{
    m_openDocument = document;
    m_live.noteOpenSongChanged();
}

void DocumentSession::setOpenSlides(const QList<OpenSlide>& slides)
{
    m_openSlides = slides;
    m_live.noteOpenSongChanged();
}

// MARK: opening and closing

void DocumentSession::endNotesBurst()
{
    // A burst belongs to the slide it started on: the next notes edit, of
    // whichever song, opens a new one with its own backup and undo step.
    m_notesBurst.stop();
}

void DocumentSession::open(const LibraryItemPtr& item)
{
    if (!VESPERON_ASSERT(item))
        return;
    // Comes first so that a load() still waiting for its file gives way to this open and does not
    // replace the song later.
    m_reading.overtake();
    const LiveController::Batch batch(m_live);
    beginOpening(item);
    std::optional<QString> failure;
    // A song cached on the item is shown as it is, with edits that may not be on disk yet.
    // Otherwise the file is read here, before open() returns; a failed read leaves the cache null,
    // so the next open reads the file again.
    if (!item->loaded) {
        const SongRead read = SongReading::readNow(item->info.url);
        item->loaded = read.song;
        if (!read.song) {
            qCWarning(lcLiveKit) << "DocumentSession: cannot open" << item->info.url << read.detail;
            failure = openFailureText(*item, read.failure);
        }
    }
    finishOpening(item, failure);
}

// With a cached song, everything including `done` happens before this returns; otherwise the
// answer comes after the read. If the read fails, `failed` decides what happens: when given, it
// gets the text and the present song stays open and untouched; when empty, the opening is
// completed with no song and the failure text is shown.
void DocumentSession::load(const LibraryItemPtr& item, std::function<void(const QString& description)> failed,
                           OpenDone done)
{
    if (!VESPERON_ASSERT(item))
        return;
    const auto tell = [done = std::move(done)](OpenOutcome outcome, const QString& description) {
        if (done)
            done(outcome, description);
    };
    if (item->loaded) {
        open(item);
        tell(OpenOutcome::opened, QString());
        return;
    }
    m_reading.read(item, this, [this, item, failed = std::move(failed), tell](const std::optional<SongRead>& read) {
        // A later open or load overtook this one.
        if (!read) {
            tell(OpenOutcome::overtaken, QString());
            return;
        }
        if (!read->song) {
            qCWarning(lcLiveKit) << "DocumentSession: cannot open" << item->info.url << read->detail;
            if (failed) {
                failed(read->failure);
                tell(OpenOutcome::failed, read->failure);
                return;
            }
        }
        {
            // Observers hear of the new song before the requester does.
            const LiveController::Batch batch(m_live);
            // Runs after the read, not before it, so the previous song stays open and editable
            // while the file is being read.
            beginOpening(item);
            item->loaded = read->song;
            finishOpening(item,
                          read->song ? std::nullopt : std::optional<QString>(openFailureText(*item, read->failure)));
        }
        tell(read->song ? OpenOutcome::opened : OpenOutcome::failed, read->failure);
    });
}

// Between this and finishOpening the open item is already the new one while the open document is
// still the old one, so the two must be called back to back.
void DocumentSession::beginOpening(const LibraryItemPtr& item)
{
    // Must come before setOpenItem below, because saving takes the item and document from the
    // session. The mark stays set after this call when the song could not be encoded; a write that
    // fails later on the writer's thread is dealt with by DocumentSaving::written.
    save();
    // A failed save leaves the edits in the item's cached song: they stay
    // unsaved there and are written when that song is saved again.
    if (m_hasUnsavedChanges)
        m_saving->keepUnsaved();
    endNotesBurst();
    setHasUnsavedChanges(false);
    m_undo.clear();
    syncUndoFlags();
    setOpenItem(item);
}

// Whether there is a song to show is decided by item->loaded; `failure` is just the text to
// display, and an empty one clears the text of an earlier failed opening.
void DocumentSession::finishOpening(const LibraryItemPtr& item, const std::optional<QString>& failure)
{
    const SongPtr song = item->loaded;
    if (m_openFailure != failure) {
        m_openFailure = failure;
        emit changed();
    }
    if (!song) {
        // Nothing to index any more: no position may point into the empty list.
        setOpenDocument(nullptr);
        setOpenSlides({});
        m_arrangement.reset();
        m_slideSections.clear();
        emit changed();
        m_live.relocateLiveIndex(std::nullopt);
        m_live.setPreviewIndex(std::nullopt);
        LiveParts(m_live).runningOrder().refreshRunningOrderSong();
        if (m_live.onLivePositionChanged)
            m_live.onLivePositionChanged();
        return;
    }

    showDocument(song);
    // Edits kept after a failed save count again when the cached song is the very object holding
    // them. A song read afresh from its file is another object, so takeUnsaved returns false and
    // the song opens as saved. For kept edits the mark is set first, since a save without it does
    // nothing.
    if (m_saving->takeUnsaved(item)) {
        setHasUnsavedChanges(true);
        scheduleAutosave();
    }
}

// The order is needed: the arrangement is dropped before the sections are built, because they
// depend on whether one is chosen, and the slides are listed before both the sections and the
// positions that use them.
void DocumentSession::showDocument(const SongPtr& song)
{
    setOpenDocument(song);
    m_arrangement.reset();
    listDocumentOrder();
    rebuildSlideSections();
    emit changed();
    stagedAfterOpening();
}

void DocumentSession::listDocumentOrder()
{
    const SongPtr song = m_openDocument;
    setOpenSlides(song ? documentOrder(*song) : QList<DocumentSession::OpenSlide>{});
}

void DocumentSession::stagedAfterOpening()
{
    // What is on air stays on air; only its position in the song is unknown.
    m_live.relocateLiveIndex(std::nullopt);
    // Position 0 is staged just when the list has a slide there; in other output modes the preview
    // is left empty.
    const bool stages = m_live.outputMode() == LiveController::OutputMode::previewProgram && !m_openSlides.isEmpty();
    m_live.setPreviewIndex(stages ? std::optional<int>(0) : std::nullopt);
    if (m_live.onLivePositionChanged)
        m_live.onLivePositionChanged();
}

// Closes without saving: the pending autosave is stopped and the mark cleared, so edits not yet
// handed to the writer are not written. deleteSong depends on this, since a later save would
// create the file again.
void DocumentSession::closeSong()
{
    const LiveController::Batch batch(m_live);
    m_saving->stopAutosave();
    endNotesBurst();
    setHasUnsavedChanges(false);
    m_undo.clear();
    syncUndoFlags();
    setOpenItem(nullptr);
    setOpenDocument(nullptr);
    setOpenSlides({});
    m_arrangement.reset();
    m_slideSections.clear();
    emit changed();
    m_live.relocateLiveIndex(std::nullopt);
    m_live.setPreviewIndex(std::nullopt);
    if (m_live.onLivePositionChanged)
        m_live.onLivePositionChanged();
}

void DocumentSession::reloadOpenSong(OpenDone done)
{
    const LibraryItemPtr item = m_openItem;
    if (!item) {
        if (done)
            done(OpenOutcome::nothingToOpen, QString());
        return;
    }
    // What this session asked to write lands first, not over the file read
    // now: the writer tells when it has written everything asked before.
    m_saving->writer().run([] { return BackgroundWriter::Outcome(); }, this,
                           [this, item, done = std::move(done)](const BackgroundWriter::Outcome&) {
                               // The user may have opened another song while the writer was
                               // finishing; reloading would then pull the old one back to the
                               // front.
                               if (m_openItem != item) {
                                   if (done)
                                       done(OpenOutcome::overtaken, QString());
                                   return;
                               }
                               // Without this, load() would take its shortcut for cached songs and
                               // show the same object again instead of reading the file.
                               item->loaded.reset();
                               // The empty `failed` makes an unreadable file end in an empty song
                               // view with the failure text, not in the old song staying open.
                               // Thumbnails are invalidated whatever the outcome, and before the
                               // requester is told.
                               load(item, {}, [this, done](OpenOutcome outcome, const QString& description) {
                                   LiveParts(m_live).thumbnails().invalidate();
                                   if (done)
                                       done(outcome, description);
                               });
                           });
}

bool DocumentSession::deleteSong(const LibraryItemPtr& item)
{
    if (!VESPERON_ASSERT(item))
        return false;
    // Compared by id, so the open song is closed even when the caller holds a different item
    // object for the same entry.
    if (m_openItem && m_openItem->info.id == item->info.id)
        closeSong();
    // A write of the song still on its way would bring the file back after it
    // went to the trash.
    m_saving->writer().flush(BackgroundWriter::kEndingWaitMs);
    // The result is an error number, and an empty one means success. After a failure the file is
    // still there, but a song closed above stays closed.
    const std::optional<int> error = Trash::system().moveToTrash(item->info.url.toLocalFile());
    if (!error) {
        clearDeleteFailure();
        return true;
    }
    const QString reason = SystemErrorText::korean(*error);
    m_deleteFailure = QStringLiteral("'") + item->info.title + QStringLiteral("'을(를) 지우지 못했습니다: ") + reason;
    qCWarning(lcLiveKit) << "DocumentSession: cannot move to the trash" << item->info.url << *error;
    emit changed();
    return false;
}

// MARK: saving

DocumentSession::QuitSave DocumentSession::saveBeforeQuit(int limitMs)
{
    endNotesBurst();
    return m_saving->saveBeforeQuit(limitMs);
}

// MARK: the editing cycle

bool DocumentSession::request(const std::function<bool(Song&)>& edit, SaveTiming timing)
{
    // Every step that must surround an edit is here, so `edit` just changes the song and says
    // whether it did. It must return false only if it left the song untouched: in that case
    // nothing is restored, recorded or listed again.
    const SongPtr song = m_openDocument;
    const LibraryItemPtr item = m_openItem;
    if (!song || !item)
        return false;
    const LiveController::Batch batch(m_live);
    // Taken before the edit because the song is changed in place. It serves twice: as the undo
    // step on success and as the way back when the edit throws.
    QByteArray before = DocumentUndo::stateOf(*song);
    bool ran = false;
    try {
        ran = edit(*song);
    } catch (const Error& error) {
        qCWarning(lcLiveKit) << "DocumentSession: an edit of" << song->title()
                             << "failed and was undone:" << error.what();
        // An edit that threw may have changed part of the song, so the earlier state is decoded
        // into a new Song. The list must then be rebuilt, as it still points to slides of the
        // discarded one. No undo step is recorded and the unsaved mark stays as it was.
        if (replaceDocument(before)) {
            noteContentChanged();
            relist();
        }
        return false;
    }
    if (!ran)
        return false;
    noteContentChanged();
    // Asked for before saveAndRelist, so that the copy is queued ahead of this edit's write and
    // holds the file as it was before.
    backupOriginalOnce(item->info.url);
    m_undo.record(std::move(before));
    // Must be set before saveAndRelist: save() returns without writing when there are no unsaved
    // changes.
    setHasUnsavedChanges(true);
    syncUndoFlags();
    saveAndRelist(timing);
    return true;
}

void DocumentSession::saveAndRelist(SaveTiming timing)
{
    const LiveController::Batch batch(m_live);
    noteContentChanged();
    // Scheduling restarts the running delay, so quick edits share one write: with the delay of
    // 2000 ms, edits at 0 and 1500 ms are saved at 3500 ms.
    if (timing == SaveTiming::now)
        save();
    else
        scheduleAutosave();
    relist();
}

void DocumentSession::relist()
{
    if (!m_openItem || !m_openDocument)
        return;
    // The slide on air is remembered by its uuid, because the edit may have moved it and an undo
    // replaces the slide objects. If it was at position 2 and a slide was inserted before it, it
    // is found again at 3; if it was deleted, the live position becomes empty.
    const std::shared_ptr<const Slide> onAir = m_live.state().slide;
    const std::optional<QString> liveID = onAir ? std::optional<QString>(onAir->uuid) : std::nullopt;
    // After an edit the song is listed in document order; a selected
    // arrangement stays recorded until it is chosen again.
    listDocumentOrder();
    rebuildSlideSections();

    const QList<DocumentSession::OpenSlide>& slides = m_openSlides;
    std::optional<int> live;
    if (liveID) {
        for (qsizetype i = 0; i < slides.size(); ++i) {
            if (slides.at(i).slide->uuid == *liveID) {
                live = int(i);
                break;
            }
        }
    }
    m_live.relocateLiveIndex(live);
    const int count = int(slides.size());
    // The preview keeps its number, not its slide, and is moved just when that number left the
    // list: preview 5 in a song cut to 4 slides becomes 3, and an empty song has no preview.
    if (const std::optional<int> preview = m_live.previewIndex(); preview && (*preview < 0 || *preview >= count))
        m_live.setPreviewIndex(count > 0 ? std::optional<int>(count - 1) : std::nullopt);
}

// MARK: undo and redo

bool DocumentSession::undo()
{
    const SongPtr song = m_openDocument;
    if (!song)
        return false;
    const std::optional<QByteArray> snapshot = m_undo.undo(*song);
    // Synced before the result is looked at, so the flags are right even when there was no step to
    // take.
    syncUndoFlags();
    if (!snapshot)
        return false;
    restoreSnapshot(*snapshot);
    return true;
}

bool DocumentSession::redo()
{
    const SongPtr song = m_openDocument;
    if (!song)
        return false;
    const std::optional<QByteArray> snapshot = m_undo.redo(*song);
    syncUndoFlags();
    if (!snapshot)
        return false;
    restoreSnapshot(*snapshot);
    return true;
}

// Returns null and leaves the open song as it is when no item is open or the data cannot be
// decoded. On success m_openSlides still holds slides of the replaced song, so callers must list
// again.
SongPtr DocumentSession::replaceDocument(const QByteArray& data)
{
    const LibraryItemPtr item = m_openItem;
    if (!item)
        return nullptr;
    SongPtr song;
    try {
        song = SongCodec::decode(data, item->info.url);
    } catch (const Error& error) {
        qCWarning(lcLiveKit) << "DocumentSession: undo step not restored:" << error.what();
        return nullptr;
    }
    // The restored song keeps writing to the file the replaced one wrote to
    // (a song read from another format saves beside it).
    if (const SongPtr replaced = m_openDocument)
        song->fileURL = replaced->fileURL;
    setOpenDocument(song);
    // The library item caches the object being edited, so switching away and
    // back shows (and saves) the restored state, not the undone edits.
    item->loaded = song;
    return song;
}

void DocumentSession::restoreSnapshot(const QByteArray& data)
{
    // The slides are gathered before the song is replaced, keyed by uuid, because the restored
    // song consists of new objects and pointers could not be matched. If a uuid occurs twice, the
    // first slide is kept.
    QHash<QString, SlidePtr> before;
    if (const SongPtr current = m_openDocument) {
        for (const SlidePtr& slide : current->slides()) {
            if (!before.contains(slide->uuid))
                before.insert(slide->uuid, slide);
        }
    }
    const LiveController::Batch batch(m_live);
    const SongPtr song = replaceDocument(data);
    if (!song)
        return;
    // A restored state is treated like a fresh edit: it has to be written too, or the file would
    // keep what was undone.
    setHasUnsavedChanges(true);
    saveAndRelist(SaveTiming::later);
    syncUndoFlags();
    // Observers are told after the list was rebuilt, so they find the restored slides in it.
    // Slides that are new or differ in content are reported; a slide missing from the restored
    // song is not.
    for (const SlidePtr& slide : song->slides()) {
        const SlidePtr old = before.value(slide->uuid);
        if (!old || !SongCodec::sameContent(*old, *slide))
            notifySlideContentObservers(slide->uuid);
    }
}

// MARK: notes

void DocumentSession::setSlideNotes(const QString& notes, const SlidePtr& slide)
{
    if (!VESPERON_ASSERT(slide) || slide->notes == notes)
        return;
    const SongPtr song = m_openDocument;
    const LibraryItemPtr item = m_openItem;
    // Read before the timer is started again below, since after that it would look as if a burst
    // had been running all along.
    const bool startsBurst = !m_notesBurst.isActive();
    QByteArray before;
    // The state is taken just for the first change of a burst, so typing "abc" without a pause
    // makes one undo step that leads back to the notes before "a".
    if (startsBurst && song && item)
        before = DocumentUndo::stateOf(*song);
    // The notes are written before anyone hears of the edit: a view that
    // redraws from the song on the first signal must find the typed text
    // there, or it would put the old notes back over the character just typed.
    slide->notes = notes;
    noteContentChanged();
    // Each change starts the time afresh, so the burst ends after notesBurstMs without typing,
    // however long the typing went on.
    m_notesBurst.start();
    if (startsBurst && song && item) {
        backupOriginalOnce(item->info.url);
        m_undo.record(std::move(before));
    }
    setHasUnsavedChanges(true);
    syncUndoFlags();
    scheduleAutosave();
}

// MARK: sections and arrangement

void DocumentSession::rebuildSlideSections()
{
    QList<SlideSections::Played> played;
    played.reserve(m_openSlides.size());
    for (const OpenSlide& open : std::as_const(m_openSlides))
        played.append({open.group, open.slide});
    const QList<SlideSection> sections = SlideSections::of(played, m_openDocument.get(), m_arrangement.has_value());
    // changed() goes out when the sections differ, while the running order is refreshed either
    // way, because the slides may have changed under equal sections.
    if (sections != m_slideSections) {
        m_slideSections = sections;
        emit changed();
    }
    LiveParts(m_live).runningOrder().refreshRunningOrderSong();
}

// Changes what is listed, not the song: no undo step, no unsaved mark. An empty arrangement goes
// back to document order. The old positions count in the previous list, so stagedAfterOpening sets
// them anew, as after an opening.
void DocumentSession::selectArrangement(const std::optional<SongArrangement>& arrangement)
{
    const SongPtr song = m_openDocument;
    if (!song)
        return;
    const LiveController::Batch batch(m_live);
    m_arrangement = arrangement;
    if (arrangement) {
        QList<DocumentSession::OpenSlide> slides;
        for (const Song::GroupSlide& pair : song->slides(*arrangement))
            slides.append({pair.group, pair.slide});
        setOpenSlides(slides);
    } else {
        listDocumentOrder();
    }
    rebuildSlideSections();
    emit changed();
    stagedAfterOpening();
}

std::optional<QSize> DocumentSession::openSongSize() const
{
    const SongPtr song = m_openDocument;
    if (!song)
        return std::nullopt;
    const double width = std::trunc(song->authoredSize.width());
    const double height = std::trunc(song->authoredSize.height());
    constexpr double most = std::numeric_limits<int>::max();
    constexpr double least = std::numeric_limits<int>::min();
    // Checked while still a double, because converting a NaN or a value outside the range of int
    // is undefined behaviour. A size of 1920.9 x 1080.5 passes and comes out as 1920 x 1080.
    if (!std::isfinite(width) || !std::isfinite(height) || width > most || height > most || width < least ||
        height < least)
        return std::nullopt;
    return QSize(int(width), int(height));
}

// MARK: slide observers

void DocumentSession::setSlideContentObserver(const void* key, std::function<void(const QString&)> callback)
{
    // The key serves as an identity and is not dereferenced here; setting a second callback under
    // the same key replaces the first.
    m_slideContentObservers.insert(key, std::move(callback));
}

void DocumentSession::removeSlideContentObserver(const void* key)
{
    m_slideContentObservers.remove(key);
}

void DocumentSession::notifySlideContentObservers(const QString& slideID)
{
    // An observer may remove itself while being told.
    const auto observers = m_slideContentObservers;
    // Walking the copy means that an observer removed during this round is still called if its
    // turn had not come yet.
    for (const auto& callback : observers) {
        if (callback)
            callback(slideID);
    }
}

// MARK: bulk resize

void DocumentSession::adoptBulkResize(const QUrl& writtenFile, QSize size)
{
    // The bulk resize changed the file on disk, while the open song in memory still has its old
    // size and would write it back at the next save. So the open song is resized as well, keeping
    // its unsaved edits.
    const SongPtr song = m_openDocument;
    const LibraryItemPtr item = m_openItem;
    if (!song || !item)
        return;
    // The written file belongs to the open song if it is the file the song would save to or the
    // file of its library item. Absolute paths are compared, so different spellings of a relative
    // path do not matter.
    const std::optional<QUrl> target = SongLoader::saveURL(*song);
    const QString written = QFileInfo(writtenFile.toLocalFile()).absoluteFilePath();
    const auto same = [&written](const std::optional<QUrl>& url) {
        return url && url->isLocalFile() && QFileInfo(url->toLocalFile()).absoluteFilePath() == written;
    };
    if (!same(target) && !same(item->info.url))
        return;
    // The native file written beside a foreign document is now this song's own.
    song->fileURL = writtenFile;
    const SlideResolution resolution{size.width(), size.height()};
    // Compared without fractions, as in the bulk resize itself; a song already at the size gets no
    // needless undo step.
    if (std::trunc(song->authoredSize.width()) == size.width() &&
        std::trunc(song->authoredSize.height()) == size.height())
        return;
    // Going through request() gives the resize an undo step, a backup and an autosave like other
    // edits. It runs the edit before returning, so capturing the local `resolution` by reference
    // is sound.
    request(
        [&resolution](Song& edited) {
            edited.resize(resolution);
            return true;
        },
        SaveTiming::later);
}

void DocumentSession::bulkResize(const QList<QUrl>& urls, int width, int height,
                                 std::function<void(const BulkResizeResult&)> done)
{
    m_saving->bulkResize(urls, width, height,
                         [this, width, height, done = std::move(done)](const BulkResizeResult& result) {
                             // Files that are not the open song's fall through adoptBulkResize
                             // without effect. This comes before `done`, so the requester finds
                             // the open song already at the new size.
                             for (const QUrl& written : result.written)
                                 adoptBulkResize(written, QSize(width, height));
                             if (done)
                                 done(result);
                         });
}

} // namespace vesperon

#include "moc_DocumentSession.cpp"
