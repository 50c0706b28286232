#include "DocumentSaving.h"

#include "DocumentSession.h"
#include <LiveKit/LiveKitLog.h>

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Core/Error.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongBackup.h>

#include <QFileInfo>

#include <memory>
#include <utility>

namespace vesperon {

DocumentSaving::DocumentSaving(const DocumentSession& session, std::function<void(bool unsaved)> markUnsaved,
                               std::function<QDateTime()> now)
    : m_session(session)
    , m_markUnsaved(std::move(markUnsaved))
    , m_now(std::move(now))
    , m_writer(&BackgroundWriter::shared())
    , m_backupFolder(VesperonStore::backups())
{
    m_autosave.setSingleShot(true);
    m_autosave.setInterval(autosaveDelayMs);
    // The timer belongs to this object, so a pending autosave dies with the session.
    connect(&m_autosave, &QTimer::timeout, this, [this] { save(); });
}

void DocumentSaving::setSaveFailure(const std::optional<QString>& text)
{
    if (m_saveFailure == text)
        return;
    m_saveFailure = text;
    emit changed();
}

bool DocumentSaving::save()
{
    m_autosave.stop();
    const SongPtr song = m_session.openDocument();
    if (!m_session.hasUnsavedChanges() || !song)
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
    m_markUnsaved(false);
    m_writer->write(target.toLocalFile(), std::move(bytes), this,
                    [this, song, item = m_session.openItem()](const BackgroundWriter::Outcome& failure) {
                        written(item, song, failure);
                    });
    return true;
}

void DocumentSaving::written(const LibraryItemPtr& item, const SongPtr& song, const std::optional<QString>& failure)
{
    if (!failure) {
        m_lastSavedAt = m_now();
        setSaveFailure(std::nullopt);
        emit changed();
        return;
    }
    qCWarning(lcLiveKit) << "DocumentSession: cannot save" << song->title() << *failure;
    setSaveFailure(failure);
    if (song == m_session.openDocument()) {
        m_markUnsaved(true);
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

DocumentSaving::QuitSave DocumentSaving::saveBeforeQuit(int limitMs)
{
    m_autosave.stop();
    const SongPtr song = m_session.openDocument();
    if (!song)
        return QuitSave::nothingPending;
    // The write goes through the writer like every save, after whatever it
    // still holds, and is waited for at most limitMs: a file system that hangs
    // cannot hold the program up, and an unfinished write leaves the old file whole.
    const bool asked = m_session.hasUnsavedChanges() && save();
    if (!m_writer->flush(limitMs)) {
        qCWarning(lcLiveKit) << "DocumentSession:" << song->title() << "not saved at quit: the write took longer than"
                             << limitMs << "ms";
        return QuitSave::timedOut;
    }
    if (m_session.hasUnsavedChanges()) {
        qCWarning(lcLiveKit) << "DocumentSession:" << song->title()
                             << "not saved at quit:" << m_saveFailure.value_or(QString());
        return QuitSave::failed;
    }
    if (!asked)
        return QuitSave::nothingPending;
    qCInfo(lcLiveKit) << "DocumentSession:" << song->title() << "saved at quit";
    return QuitSave::saved;
}

void DocumentSaving::backupOriginalOnce(const QUrl& url)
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

void DocumentSaving::keepUnsaved()
{
    const LibraryItemPtr item = m_session.openItem();
    const SongPtr document = m_session.openDocument();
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

bool DocumentSaving::takeUnsaved(const LibraryItemPtr& item)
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

void DocumentSaving::bulkResize(const QList<QUrl>& urls, int width, int height,
                                std::function<void(const BulkResizeResult&)> finished)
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
        this, [result, finished = std::move(finished)](const BackgroundWriter::Outcome&) { finished(*result); });
}

} // namespace vesperon

#include "moc_DocumentSaving.cpp"
