#pragma once

#include "SessionStore.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace vesperon {

class LibraryStore;
class PlaylistStore;
class SessionLive;

// Saves the session snapshot whenever the live position changes and
// restores a recovered snapshot at start-up: playlist, running order,
// background, then song → staged slide → outputs.
//
// The song is looked up in the library once the library has published its
// first rescan, which runs in the background; until then the restore waits,
// and the rest of the start-up goes on. A song the operator opened meanwhile
// is not replaced. Main thread only.
class SessionKeeper : public QObject {
    Q_OBJECT

public:
    SessionKeeper(SessionStore& session, PlaylistStore& playlists, LibraryStore& library, SessionLive& live,
                  QObject* parent = nullptr);

    // The snapshot of the place on air now, with the selected playlist.
    SessionStore::Snapshot makeSnapshot() const;
    // Writes the snapshot (unless only its time differs from the last); false when it could not be written.
    bool save();
    // Restores session.recovered(), if any; recovered() is absent once done.
    void restore();
    // Until the library has published and the song has been read.
    bool isRestoring() const { return m_waitingForLibrary || m_openingSong; }

    // The process environment, read only while restoring.
    std::function<QByteArray(const char* name)> environment;
    // The clock of the snapshots (UTC); tests fix it.
    std::function<QDateTime()> now;

signals:
    // The restore has finished, with or without a song.
    void restored();

private:
    void restoreSong(const SessionStore::Snapshot& snapshot);
    void resumeOutputs(const SessionStore::Snapshot& snapshot);
    void startRecordedOutputs(const SessionStore::Snapshot& snapshot);
    void finish();

    SessionStore& m_session;
    PlaylistStore& m_playlists;
    LibraryStore& m_library;
    SessionLive& m_live;
    bool m_waitingForLibrary = false;
    bool m_openingSong = false;
    QMetaObject::Connection m_libraryWait;
};

} // namespace vesperon
