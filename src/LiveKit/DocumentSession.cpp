#include "DocumentSession.h"

#include "LiveController.h"
#include "LiveKitLog.h"
#include "RunningOrder.h"

#include <MediaKit/FutureHandoff.h>
#include <MediaKit/VesperonStore.h>
#include <Platform/Assert.h>
#include <Platform/BackgroundWriter.h>
#include <Platform/Error.h>
#include <Platform/SystemErrorText.h>
#include <Platform/Trash.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongBackup.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Values/SlideResolution.h>
#include <Platform/ProcessPools.h>

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <limits>

namespace vesperon {

namespace {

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

QThreadPool* readPool()
{
    // Never destroyed: a read stuck on a hung file system must not hold up the
    // end of the process. One thread: an open overtaken by a later one is
    // simply read and dropped.
    static QThreadPool& shared = ProcessPools::make({.name = "SongRead", .maxThreads = 1});
    return &shared;
}

QFuture<DocumentSession::SongRead> readOnWorker(const QUrl& url)
{
    return QtConcurrent::run(readPool(), [url] {
        DocumentSession::SongRead read;
        try {
            read.song = SongLoader::load(url);
        } catch (const Error& error) {
            read.failure = error.description();
            read.detail = QString::fromUtf8(error.what());
        }
        return read;
    });
}

} // namespace

DocumentSession::DocumentSession(LiveController& live)
    : QObject(&live)
    , m_live(live)
    , m_songReader(readOnWorker)
    , m_writer(&BackgroundWriter::shared())
    , m_backupFolder(VesperonStore::backups())
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(autosaveDelayMs);
    // The timer belongs to this object, so a pending autosave dies with the controller.
    connect(&m_autosave, &QTimer::timeout, this, [this] { save(); });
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

void DocumentSession::setSaveFailure(const std::optional<QString>& text)
{
    if (m_saveFailure == text)
        return;
    m_saveFailure = text;
    emit changed();
}

void DocumentSession::clearSaveFailure()
{
    setSaveFailure(std::nullopt);
}

void DocumentSession::showNotice(const QString& text)
{
    setSaveFailure(text);
}

void DocumentSession::clearDeleteFailure()
{
    if (!m_deleteFailure)
        return;
    m_deleteFailure.reset();
    emit changed();
}

void DocumentSession::syncUndoFlags()
{
    if (m_canUndo == m_undo.canUndo() && m_canRedo == m_undo.canRedo())
        return;
    m_canUndo = m_undo.canUndo();
    m_canRedo = m_undo.canRedo();
    emit changed();
}

void DocumentSession::setOpenItem(const LibraryItemPtr& item)
{
    if (m_openItem != item) {
        m_openItem = item;
        m_live.noteOpenSongChanged();
    }
    m_live.runningOrder().syncRunningOrderPosition();
}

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

void DocumentSession::rememberUnsaved()
{
    const LibraryItemPtr item = m_openItem;
    const SongPtr document = m_openDocument;
    if (!item || !document)
        return;
    for (Unsaved& entry : m_unsaved) {
        if (entry.item == item) {
            entry.document = document;
            return;
        }
    }
    m_unsaved.append({item, document});
}

bool DocumentSession::takeUnsaved(const LibraryItemPtr& item)
{
    for (qsizetype i = 0; i < m_unsaved.size(); ++i) {
        if (m_unsaved.at(i).item != item)
            continue;
        const Unsaved entry = m_unsaved.takeAt(i);
        // Edits count only while the item still caches the document that holds them.
        return entry.document == item->loaded;
    }
    return false;
}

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
    ++m_openRequest;
    const LiveController::Batch batch(m_live);
    beginOpening(item);
    std::optional<QString> failure;
    if (!item->loaded) {
        try {
            item->loaded = SongLoader::load(item->info.url);
        } catch (const Error& error) {
            qCWarning(lcLiveKit) << "DocumentSession: cannot open" << item->info.url << error.what();
            failure = openFailureText(*item, error.description());
        }
    }
    finishOpening(item, failure);
}

void DocumentSession::load(const LibraryItemPtr& item, std::function<void(const QString& description)> failed)
{
    if (!VESPERON_ASSERT(item))
        return;
    if (item->loaded) {
        open(item);
        return;
    }
    const quint64 request = ++m_openRequest;
    whenFinished(this, m_songReader(item->info.url),
                 [this, item, request, failed = std::move(failed)](const SongRead& read) {
                     // A later open or load overtook this one.
                     if (request != m_openRequest)
                         return;
                     if (!read.song) {
                         qCWarning(lcLiveKit) << "DocumentSession: cannot open" << item->info.url << read.detail;
                         if (failed) {
                             failed(read.failure);
                             return;
                         }
                     }
                     const LiveController::Batch batch(m_live);
                     beginOpening(item);
                     item->loaded = read.song;
                     finishOpening(item, read.song ? std::nullopt
                                                   : std::optional<QString>(openFailureText(*item, read.failure)));
                 });
}

void DocumentSession::beginOpening(const LibraryItemPtr& item)
{
    save();
    // A failed save leaves the edits in the item's cached song: they stay
    // unsaved there and are written when that song is saved again.
    if (m_hasUnsavedChanges)
        rememberUnsaved();
    endNotesBurst();
    setHasUnsavedChanges(false);
    m_undo.clear();
    syncUndoFlags();
    setOpenItem(item);
}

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
        m_live.runningOrder().refreshRunningOrderSong();
        if (m_live.onLivePositionChanged)
            m_live.onLivePositionChanged();
        return;
    }

    showDocument(song);
    if (takeUnsaved(item)) {
        setHasUnsavedChanges(true);
        scheduleAutosave();
    }
}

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
    const bool stages = m_live.outputMode() == LiveController::OutputMode::previewProgram && !m_openSlides.isEmpty();
    m_live.setPreviewIndex(stages ? std::optional<int>(0) : std::nullopt);
    if (m_live.onLivePositionChanged)
        m_live.onLivePositionChanged();
}

void DocumentSession::closeSong()
{
    const LiveController::Batch batch(m_live);
    m_autosave.stop();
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

void DocumentSession::reloadOpenSong()
{
    const LibraryItemPtr item = m_openItem;
    if (!item)
        return;
    // What this session asked to write lands first, not over the file read now.
    m_writer->flush(BackgroundWriter::kEndingWaitMs);
    item->loaded.reset();
    open(item);
    m_live.invalidateThumbnails();
}

bool DocumentSession::deleteSong(const LibraryItemPtr& item)
{
    if (!VESPERON_ASSERT(item))
        return false;
    if (m_openItem && m_openItem->info.id == item->info.id)
        closeSong();
    // A write of the song still on its way would bring the file back after it
    // went to the trash.
    m_writer->flush(BackgroundWriter::kEndingWaitMs);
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

bool DocumentSession::save()
{
    m_autosave.stop();
    const SongPtr song = m_openDocument;
    if (!m_hasUnsavedChanges || !song)
        return false;
    // Encoded here, where the song is edited; the disk is the writer's.
    QUrl target;
    QByteArray bytes;
    try {
        target = song->writeURL();
        bytes = song->encoded();
    } catch (const Error& error) {
        qCWarning(lcLiveKit) << "DocumentSession: cannot save" << song->title() << error.what();
        setSaveFailure(error.description());
        return false;
    }
    // The song writes to that file from now on, so that a foreign document's
    // next save does not pick another free name while this one is on its way.
    song->fileURL = target;
    // Counted as saved now; a write that fails makes its edits unsaved again.
    setHasUnsavedChanges(false);
    m_writer->write(
        target.toLocalFile(), std::move(bytes), this,
        [this, song, item = m_openItem](const BackgroundWriter::Outcome& failure) { written(item, song, failure); });
    return true;
}

void DocumentSession::written(const LibraryItemPtr& item, const SongPtr& song, const std::optional<QString>& failure)
{
    if (!failure) {
        m_lastSavedAt = m_live.now();
        setSaveFailure(std::nullopt);
        emit changed();
        return;
    }
    qCWarning(lcLiveKit) << "DocumentSession: cannot save" << song->title() << *failure;
    setSaveFailure(failure);
    if (song == m_openDocument) {
        setHasUnsavedChanges(true);
        return;
    }
    // Another song is open by now: the edits stay with their library item
    // and are written when that song is saved again.
    if (!item)
        return;
    for (const Unsaved& entry : std::as_const(m_unsaved)) {
        if (entry.item == item)
            return;
    }
    m_unsaved.append({item, song});
}

DocumentSession::QuitSave DocumentSession::saveBeforeQuit(int limitMs)
{
    m_autosave.stop();
    endNotesBurst();
    const SongPtr song = m_openDocument;
    if (!song)
        return QuitSave::nothingPending;
    // The write goes through the writer like every save, after whatever it
    // still holds, and is waited for at most limitMs: a file system that hangs
    // cannot hold the program up, and an unfinished write leaves the old file whole.
    const bool asked = m_hasUnsavedChanges && save();
    if (!m_writer->flush(limitMs)) {
        qCWarning(lcLiveKit) << "DocumentSession:" << song->title() << "not saved at quit: the write took longer than"
                             << limitMs << "ms";
        return QuitSave::timedOut;
    }
    if (m_hasUnsavedChanges) {
        qCWarning(lcLiveKit) << "DocumentSession:" << song->title()
                             << "not saved at quit:" << m_saveFailure.value_or(QString());
        return QuitSave::failed;
    }
    if (!asked)
        return QuitSave::nothingPending;
    qCInfo(lcLiveKit) << "DocumentSession:" << song->title() << "saved at quit";
    return QuitSave::saved;
}

void DocumentSession::scheduleAutosave()
{
    m_autosave.start();
}

// MARK: the editing cycle

void DocumentSession::backupOriginalOnce(const QUrl& url)
{
    const QString path = url.toLocalFile();
    if (m_backedUpDocuments.contains(path))
        return;
    // Noted before any file work, so a copy that fails is not tried again in this run.
    m_backedUpDocuments.insert(path);
    // On the writer's thread, in turn with the writes: before the edit's own save.
    const QString folder = m_backupFolder.toLocalFile();
    m_writer->run([path, folder]() -> BackgroundWriter::Outcome {
        if (!QFileInfo::exists(path))
            return std::nullopt;
        try {
            SongBackup::backUp(path, folder);
        } catch (const Error& error) {
            // The edit goes on: refusing it would lose what the operator typed.
            qCWarning(lcLiveKit) << "DocumentSession: no backup of" << path << error.what();
            return error.description();
        }
        return std::nullopt;
    });
}

void DocumentSession::prepareEdit()
{
    noteContentChanged();
    const LibraryItemPtr item = m_openItem;
    if (!item)
        return;
    backupOriginalOnce(item->info.url);
    if (const SongPtr song = m_openDocument)
        m_undo.record(*song);
    setHasUnsavedChanges(true);
    syncUndoFlags();
}

bool DocumentSession::request(const std::function<bool(Song&)>& edit, SaveTiming timing)
{
    const SongPtr song = m_openDocument;
    const LibraryItemPtr item = m_openItem;
    if (!song || !item)
        return false;
    const LiveController::Batch batch(m_live);
    QByteArray before = DocumentUndo::stateOf(*song);
    bool ran = false;
    try {
        ran = edit(*song);
    } catch (const Error& error) {
        qCWarning(lcLiveKit) << "DocumentSession: an edit of" << song->title()
                             << "failed and was undone:" << error.what();
        if (replaceDocument(before)) {
            noteContentChanged();
            relist();
        }
        return false;
    }
    if (!ran)
        return false;
    noteContentChanged();
    backupOriginalOnce(item->info.url);
    m_undo.record(std::move(before));
    setHasUnsavedChanges(true);
    syncUndoFlags();
    commitEdit(timing);
    return true;
}

void DocumentSession::commitEdit(SaveTiming timing)
{
    const LiveController::Batch batch(m_live);
    noteContentChanged();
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
    setHasUnsavedChanges(true);
    commitEdit(SaveTiming::later);
    syncUndoFlags();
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
    if (!m_notesBurst.isActive())
        prepareEdit();
    m_notesBurst.start();
    slide->notes = notes;
    setHasUnsavedChanges(true);
    noteContentChanged();
    scheduleAutosave();
}

// MARK: sections and arrangement

void DocumentSession::rebuildSlideSections()
{
    QList<SlideSection> sections;
    int runs = 0;
    const QList<DocumentSession::OpenSlide>& slides = m_openSlides;
    for (qsizetype i = 0; i < slides.size(); ++i) {
        const DocumentSession::OpenSlide& pair = slides.at(i);
        if (!sections.isEmpty() && sections.last().group->uuid == pair.group->uuid) {
            sections.last().entries.append({int(i), pair.slide});
            continue;
        }
        ++runs;
        sections.append(
            {pair.group->uuid + QLatin1Char('-') + QString::number(runs), pair.group, {{int(i), pair.slide}}});
    }
    if (const SongPtr song = m_openDocument; !m_arrangement && song) {
        const QList<SlideGroupPtr>& groups = song->groups;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            if (!groups.at(g)->slides.isEmpty())
                continue;
            const SlideSection empty{
                groups.at(g)->uuid + QStringLiteral("-empty-") + QString::number(g), groups.at(g), {}};
            sections.insert(std::min(g, sections.size()), empty);
        }
    }
    if (sections != m_slideSections) {
        m_slideSections = sections;
        emit changed();
    }
    m_live.runningOrder().refreshRunningOrderSong();
}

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
    if (!std::isfinite(width) || !std::isfinite(height) || width > most || height > most || width < least ||
        height < least)
        return std::nullopt;
    return QSize(int(width), int(height));
}

// MARK: slide observers

void DocumentSession::setSlideContentObserver(const void* key, std::function<void(const QString&)> callback)
{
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
    for (const auto& callback : observers) {
        if (callback)
            callback(slideID);
    }
}

// MARK: bulk resize

void DocumentSession::adoptBulkResize(const QUrl& writtenFile, QSize size)
{
    const SongPtr song = m_openDocument;
    const LibraryItemPtr item = m_openItem;
    if (!song || !item)
        return;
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
    if (std::trunc(song->authoredSize.width()) == size.width() &&
        std::trunc(song->authoredSize.height()) == size.height())
        return;
    prepareEdit();
    song->resize(resolution);
    commitEdit(SaveTiming::later);
}

} // namespace vesperon

namespace vesperon {

void DocumentSession::bulkResize(const QList<QUrl>& urls, int width, int height,
                                 std::function<void(const BulkResizeResult&)> done)
{
    const QUrl folder = m_backupFolder;
    // On the song files' writer, in turn with their saves: a save asked before
    // is on disk when the resize reads the file, and none overtakes its write.
    auto result = std::make_shared<BulkResizeResult>();
    m_writer->run(
        [result, urls, width, height, folder]() -> BackgroundWriter::Outcome {
            *result = BulkResize::run(urls, width, height, folder);
            return std::nullopt;
        },
        this,
        [this, result, width, height, done = std::move(done)](const BackgroundWriter::Outcome&) {
            for (const QUrl& written : result->written)
                adoptBulkResize(written, QSize(width, height));
            if (done)
                done(*result);
        });
}

} // namespace vesperon

#include "moc_DocumentSession.cpp"
