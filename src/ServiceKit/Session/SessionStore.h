#pragma once

#include <MediaKit/MediaBin/MediaRelocation.h>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace vesperon {

class BackgroundWriter;

// The session snapshot: where a service stood, so that a program that ended
// without an orderly quit can put the operator back there. Kept in
// "session.json" in the support folder; rewritten when the recorded place
// changes, read once at start-up, removed by every allowed quit. A file a
// later release wrote is refused like any store's and left as it is for the
// whole run, never written over or removed, so that the release that wrote it
// still finds it; this run then keeps no snapshot of its own.
//
// Guarantees: the file is replaced atomically, so a reader never sees half of
// it; a snapshot counts as written only once it is on disk, so a write that
// failed is tried again by the next save. Snapshots are written by a
// BackgroundWriter: saving never waits on the disk, and a run of changes
// faster than the disk reaches it as its newest snapshot. Main thread only.
class SessionStore : public QObject {
    Q_OBJECT

public:
    struct Snapshot {
        std::optional<QString> songPath;
        std::optional<qint64> liveIndex;
        std::optional<QString> backgroundPath;
        std::optional<QUuid> playlistID;
        std::optional<quint32> audienceDisplayID;
        std::optional<quint32> stageDisplayID;
        // The logo was on air over the slide.
        bool showsLogo = false;
        QDateTime savedAt;

        bool operator==(const Snapshot&) const = default;
        // Equal in everything but the time it was made.
        bool samePlace(const Snapshot& other) const;
        // Names a song, a background or an output display: worth restoring.
        bool recordsSomething() const;
    };

    // A snapshot this old or older is not restored.
    static constexpr double kMaximumAgeSeconds = 12 * 60 * 60;
    // A snapshot is a few hundred bytes; a larger file is not read.
    static constexpr qint64 kMaximumFileBytes = 1024 * 1024;

    // No file: "session.json" in the support folder. Reads nothing.
    explicit SessionStore(const std::optional<QUrl>& fileURL = std::nullopt, QObject* parent = nullptr);

    QUrl fileURL() const { return m_fileURL; }
    const std::optional<Snapshot>& recovered() const { return m_recovered; }
    void setRecovered(const std::optional<Snapshot>& snapshot);
    const std::optional<Snapshot>& lastWritten() const { return m_lastWritten; }

    // The writer of the file (BackgroundWriter::shared() unless set); it must
    // outlive this store.
    void setWriter(BackgroundWriter& writer) { m_writer = &writer; }

    // Hands the snapshot to the writer unless it records the same place as
    // the last one written or asked for; never waits on the disk. Once on
    // disk it becomes lastWritten(); a write that failed is reported to
    // StoreHealth under storeName() and logged, and the same place is tried
    // again by the next save. False only when the snapshot cannot be asked
    // for: load() found a later release's file. A save before any load()
    // replaces whatever file is there.
    bool save(const Snapshot& snapshot);
    // "세션 기록": the snapshot as StoreHealth names it.
    static QString storeName();
    // The program is ending: forgets the last snapshot, removes the file after
    // any write of it still waiting, and waits for the writer to finish what it
    // was given (at most BackgroundWriter::kEndingWaitMs); errors are ignored.
    // A later release's file stays, also when the program ends before load().
    void clear();
    // Reads the file into recovered() when it holds a usable, recent snapshot.
    void load();

    // MARK: media folder moves
    // Points the recorded background at its new place after the media folder
    // moved, in memory and in the file (which keeps its time). False when the
    // file is there but cannot be read or holds no snapshot (it is left as it
    // is), or could not be rewritten; no file, no background in it, or a later
    // release's file (left as it is) is success.
    bool relocate(const MediaRelocation& relocation);

    // The clock load() judges the age by (UTC); tests fix it.
    void setTimeSource(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The file format: one compact JSON object, absent fields left out,
    // "savedAt" in seconds since 2001-01-01 00:00:00 UTC, the playlist
    // identifier in upper case.
    static QByteArray encode(const Snapshot& snapshot);
    // None when the bytes are no snapshot: not an object, no "savedAt", or a
    // value of the wrong type or out of its field's range.
    static std::optional<Snapshot> decode(const QByteArray& bytes);
    // The reference date of "savedAt".
    static QDateTime referenceDate();

signals:
    void recoveredChanged();
    void lastWrittenChanged();

private:
    // Whose the file is: undecided until load() has read it or a save has
    // replaced it.
    enum class FileClaim { undecided, ours, laterRelease };

    void setLastWritten(const std::optional<Snapshot>& snapshot);

    QUrl m_fileURL;
    BackgroundWriter* m_writer = nullptr;
    // The newest snapshot handed to the writer and not yet answered.
    std::optional<Snapshot> m_asked;
    std::optional<Snapshot> m_recovered;
    std::optional<Snapshot> m_lastWritten;
    FileClaim m_claim = FileClaim::undecided;
    std::function<QDateTime()> m_now;
};

} // namespace vesperon
