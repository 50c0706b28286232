#include "SessionKeeper.h"

#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/ServiceKitLog.h>
#include "SessionLive.h"

#include <QFileInfo>

namespace vesperon {

SessionKeeper::SessionKeeper(SessionStore& session, PlaylistStore& playlists, LibraryStore& library, SessionLive& live,
                             QObject* parent)
    : QObject(parent), m_session(session), m_playlists(playlists), m_library(library), m_live(live)
{
    environment = [](const char* name) { return qgetenv(name); };
    now = [] { return QDateTime::currentDateTimeUtc(); };
}

SessionStore::Snapshot SessionKeeper::makeSnapshot() const
{
    SessionStore::Snapshot snapshot;
    if (const LibraryItemPtr item = m_live.openItem())
        snapshot.songPath = item->info.url.toLocalFile();
    if (const std::optional<int> index = m_live.liveIndex())
        snapshot.liveIndex = *index;
    snapshot.backgroundPath = m_live.backgroundPath();
    snapshot.playlistID = m_playlists.selectedID();
    snapshot.audienceDisplayID = m_live.audienceDisplayID();
    snapshot.stageDisplayID = m_live.stageDisplayID();
    snapshot.showsLogo = m_live.showsLogo();
    snapshot.savedAt = now();
    return snapshot;
}

bool SessionKeeper::save()
{
    return m_session.save(makeSnapshot());
}

void SessionKeeper::restore()
{
    const std::optional<SessionStore::Snapshot> recovered = m_session.recovered();
    if (!recovered)
        return;
    const SessionStore::Snapshot snapshot = *recovered;
    if (snapshot.playlistID)
        m_playlists.setSelectedID(snapshot.playlistID);
    m_live.setShowsRunningOrder(true);
    if (snapshot.backgroundPath && QFileInfo::exists(*snapshot.backgroundPath)) {
        if (const std::optional<MediaItem> item = MediaItem::make(QUrl::fromLocalFile(*snapshot.backgroundPath)))
            m_live.setBackground(*item);
    }
    if (!snapshot.songPath || !QFileInfo::exists(*snapshot.songPath)) {
        finish();
        return;
    }
    if (m_library.hasPublished()) {
        restoreSong(snapshot);
        return;
    }
    // The library's first rescan is still running: the song is restored when it publishes.
    m_waitingForLibrary = true;
    m_libraryWait = connect(&m_library, &LibraryStore::published, this, [this, snapshot] {
        disconnect(m_libraryWait);
        m_waitingForLibrary = false;
        restoreSong(snapshot);
    });
    if (!m_library.isLoading())
        m_library.reload();
}

void SessionKeeper::restoreSong(const SessionStore::Snapshot& snapshot)
{
    if (m_live.openItem()) {
        qCInfo(lcServiceKit) << "session song" << *snapshot.songPath << "not reopened: another song is open";
        finish();
        return;
    }
    const LibraryItemPtr item = m_library.item(QUrl::fromLocalFile(*snapshot.songPath));
    if (!item) {
        qCInfo(lcServiceKit) << "session song" << *snapshot.songPath << "is not in the library";
        finish();
        return;
    }
    m_openingSong = true;
    const QPointer<SessionKeeper> self(this);
    m_live.open(item, [self, snapshot](bool opened) {
        if (!self)
            return;
        self->m_openingSong = false;
        // A song that could not be read, or one the operator opened while it
        // was read, is no place for the recorded slide.
        if (opened && snapshot.liveIndex && *snapshot.liveIndex >= 0 &&
            *snapshot.liveIndex < self->m_live.openSlideCount())
            self->m_live.stageSlide(int(*snapshot.liveIndex), snapshot.showsLogo);
        self->resumeOutputs(snapshot);
        self->finish();
    });
}

void SessionKeeper::resumeOutputs(const SessionStore::Snapshot& snapshot)
{
    if (environment("VESPERON_RESUME_OUTPUT") != QByteArrayLiteral("1"))
        return;
    // An output host an earlier run left may still show that run's windows:
    // they are taken over first, so that a recorded role finds its display
    // live and leaves it as it is (a quick restore must not outrun the
    // host's welcome and reconfigure the projector or the stage).
    const QPointer<SessionKeeper> self(this);
    m_live.whenOutputsKnown([self, snapshot] {
        if (self)
            self->startRecordedOutputs(snapshot);
    });
}

void SessionKeeper::startRecordedOutputs(const SessionStore::Snapshot& snapshot)
{
    // A role already live (taken over from the outputs an earlier run left
    // open, or started by the operator meanwhile) stays where it is, as it is.
    const QList<quint32> connected = m_live.connectedDisplays();
    if (snapshot.audienceDisplayID && connected.contains(*snapshot.audienceDisplayID) && !m_live.audienceDisplayID())
        m_live.startAudienceOutput(*snapshot.audienceDisplayID);
    if (snapshot.stageDisplayID && connected.contains(*snapshot.stageDisplayID) &&
        snapshot.stageDisplayID != snapshot.audienceDisplayID && !m_live.stageDisplayID())
        m_live.startStageOutput(*snapshot.stageDisplayID);
}

void SessionKeeper::finish()
{
    m_session.setRecovered(std::nullopt);
    emit restored();
}

} // namespace vesperon

#include "moc_SessionKeeper.cpp"
