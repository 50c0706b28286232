#pragma once

#include "LiveFixtures.h"

#include <LiveKit/Editor/DocumentSession.h>
#include <LiveKit/Playlists/RunningOrder.h>
#include <LiveKit/Editor/SongEdits.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <SongKit/Model/SongCodec.h>

#include <Support/TestFiles.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vesperon::test {

// "g1:s0,s1 g2:s2": each group's uuid and its slides' uuids, in order, to
// compare a song's layout in one line.
inline QString layoutOf(const Song& song)
{
    QStringList groups;
    for (const SlideGroupPtr& group : song.groups) {
        QStringList slides;
        for (const SlidePtr& slide : std::as_const(group->slides))
            slides << slide->uuid;
        groups << group->uuid + QLatin1Char(':') + slides.join(u',');
    }
    return groups.join(u' ');
}

// The slide uuids of openSlides, comma-separated.
inline QString openOrder(const LiveController& live)
{
    QStringList ids;
    for (const DocumentSession::OpenSlide& pair : live.openSlides())
        ids << pair.slide->uuid;
    return ids.join(u',');
}

// A song file written into a folder, and the library item for it.
inline LibraryItemPtr writtenItem(const QString& path, const SongPtr& song, const QString& id = QString())
{
    song->fileURL = QUrl::fromLocalFile(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    song->write();
    return std::make_shared<LibraryItem>(
        LibraryItemInfo{id.isEmpty() ? path : id, QUrl::fromLocalFile(path), QFileInfo(path).completeBaseName()});
}

// A live controller over recording outputs whose song files live in a
// temporary folder, with its backups in "backups" there.
struct EditingRig {
    explicit EditingRig(LiveController::OutputMode mode = LiveController::OutputMode::direct)
    {
        auto recording = std::make_unique<RecordingOutputs>();
        outputs = recording.get();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(recording)));
        live->setOutputMode(mode);
        editing().setBackupFolder(QUrl::fromLocalFile(path(QStringLiteral("backups"))));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // Waits until the song writes asked for so far are on disk and answered.
    static bool settled() { return BackgroundWriter::shared().flush(10000); }
    DocumentSession& editing() const { return LiveParts(*live).editing(); }
    SongEdits& edits() const { return LiveParts(*live).edits(); }
    RunningOrder& runningOrder() const { return LiveParts(*live).runningOrder(); }

    // Writes a song of `count` slides as `name` and opens it.
    LibraryItemPtr openNew(const QString& name, int count = 4)
    {
        const LibraryItemPtr item = writtenItem(path(name), songOfSlides(count));
        live->openNow(item);
        return item;
    }

    QTemporaryDir dir;
    RecordingOutputs* outputs = nullptr;
    std::unique_ptr<LiveController> live;
};

} // namespace vesperon::test
