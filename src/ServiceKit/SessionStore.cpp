/*
 * Turns a record of where a service stood into a small JSON file and back, and keeps the copy in
 * memory in step with what reached the disk. save() encodes a changed place and hands it to the
 * background writer, whose answer decides whether it counts as written. load() reads and decodes
 * the file, and publishes the result only if it is usable, worth restoring and recent enough.
 * relocate() and clear() first deal with writes still waiting, so that an older snapshot does not
 * land after their own change to the file.
 */
#include "SessionStore.h"

#include "ServiceKitLog.h"

#include <MediaKit/VesperonStore.h>
#include <Platform/BackgroundWriter.h>
#include <Platform/Error.h>
#include <Platform/FileIO.h>
#include <Platform/StoreHealth.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace vesperon {

namespace {

// These keys are the file format, shared by encode() and decode(). If an optional key were
// renamed, existing files would still decode, but that field would read as not recorded.
const QString kSongPath = QStringLiteral("songPath");
const QString kLiveIndex = QStringLiteral("liveIndex");
const QString kBackgroundPath = QStringLiteral("backgroundPath");
const QString kPlaylistID = QStringLiteral("playlistID");
const QString kAudienceDisplayID = QStringLiteral("audienceDisplayID");
const QString kStageDisplayID = QStringLiteral("stageDisplayID");
const QString kSavedAt = QStringLiteral("savedAt");

// A reading of one optional field: absent, present, or unusable (which makes
// the whole snapshot unusable).
template <typename T> struct Field {
    // The default, usable with no value, stands for an absent field, so the readers return {} for
    // it and {false, {}} for a value they refuse.
    bool usable = true;
    std::optional<T> value;
};

bool isAbsent(const QJsonValue& value)
{
    // QJsonObject::value() gives undefined for a missing key; an explicit null is treated the
    // same, so neither makes the snapshot unusable.
    return value.isUndefined() || value.isNull();
}

Field<QString> readText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return {};
    if (!value.isString())
        return {false, {}};
    return {true, value.toString()};
}

// JSON numbers arrive as doubles: an integer field takes only whole numbers
// inside its range (and inside what a double holds exactly).
Field<double> readWhole(const QJsonObject& object, const QString& key, double lowest, double highest)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return {};
    if (!value.isDouble())
        return {false, {}};
    const double number = value.toDouble();
    // For a display, 3.0 passes, 3.5 fails the truncation test, and 4294967296 fails the range
    // test because the highest quint32 is 4294967295.
    if (!std::isfinite(number) || std::trunc(number) != number || number < lowest || number > highest)
        return {false, {}};
    return {true, number};
}

} // namespace

bool SessionStore::Snapshot::samePlace(const Snapshot& other) const
{
    // Giving the copy this snapshot's time lets the whole-struct comparison ignore savedAt alone,
    // and a field added to Snapshot later is compared without a change here.
    Snapshot retimed = other;
    retimed.savedAt = savedAt;
    return retimed == *this;
}

bool SessionStore::Snapshot::recordsSomething() const
{
    // A live index or playlist identifier alone does not count, and load() drops a snapshot that
    // has nothing else.
    return songPath || backgroundPath || audienceDisplayID || stageDisplayID;
}

SessionStore::SessionStore(const std::optional<QUrl>& fileURL, QObject* parent)
    : QObject(parent)
    , m_fileURL(fileURL ? *fileURL
                        : QUrl::fromLocalFile(
                              QDir(VesperonStore::support().toLocalFile()).filePath(QStringLiteral("session.json"))))
    , m_writer(&BackgroundWriter::shared())
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

QString SessionStore::storeName()
{
    return QStringLiteral("세션 기록");
}

QDateTime SessionStore::referenceDate()
{
    // encode() and decode() both count from this instant; moving it would shift the time, and so
    // the age, of every file already written.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

QByteArray SessionStore::encode(const Snapshot& snapshot)
{
    // Unset fields are not inserted. QJsonObject sorts its keys, so the order of the inserts has
    // no effect on the bytes.
    QJsonObject object;
    if (snapshot.songPath)
        object.insert(kSongPath, *snapshot.songPath);
    if (snapshot.liveIndex)
        object.insert(kLiveIndex, qint64(*snapshot.liveIndex));
    if (snapshot.backgroundPath)
        object.insert(kBackgroundPath, *snapshot.backgroundPath);
    if (snapshot.playlistID)
        object.insert(kPlaylistID, snapshot.playlistID->toString(QUuid::WithoutBraces).toUpper());
    if (snapshot.audienceDisplayID)
        object.insert(kAudienceDisplayID, qint64(*snapshot.audienceDisplayID));
    if (snapshot.stageDisplayID)
        object.insert(kStageDisplayID, qint64(*snapshot.stageDisplayID));
    // Milliseconds become fractional seconds: a snapshot made 1500 ms after the reference date is
    // written as 1.5.
    object.insert(kSavedAt, double(referenceDate().msecsTo(snapshot.savedAt)) / 1000.0);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SessionStore::Snapshot> SessionStore::decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    // This is the one required field, since without it load() could not judge the snapshot's age.
    const QJsonValue savedAt = object.value(kSavedAt);
    if (!savedAt.isDouble() || !std::isfinite(savedAt.toDouble()))
        return std::nullopt;
    // Beyond a few thousand years a date is no time this program wrote.
    constexpr double kLimitSeconds = 1.0e11;
    // The limit also keeps the later conversion in range: 1e11 seconds is 1e14 milliseconds, well
    // inside a qint64.
    if (std::abs(savedAt.toDouble()) > kLimitSeconds)
        return std::nullopt;

    // Integers beyond 2^53 are not exact in a double, so a JSON reader cannot vouch for them.
    constexpr double kExactLimit = 9007199254740992.0;
    const Field<QString> songPath = readText(object, kSongPath);
    const Field<double> liveIndex = readWhole(object, kLiveIndex, -kExactLimit, kExactLimit);
    const Field<QString> backgroundPath = readText(object, kBackgroundPath);
    const Field<QString> playlistText = readText(object, kPlaylistID);
    const double displayMax = double(std::numeric_limits<quint32>::max());
    const Field<double> audience = readWhole(object, kAudienceDisplayID, 0, displayMax);
    const Field<double> stage = readWhole(object, kStageDisplayID, 0, displayMax);
    if (!songPath.usable || !liveIndex.usable || !backgroundPath.usable || !playlistText.usable || !audience.usable ||
        !stage.usable)
        return std::nullopt;

    Snapshot snapshot;
    if (playlistText.value) {
        // Only the 8-4-4-4-12 form, in either case; QUuid alone also takes braces.
        const QString text = *playlistText.value;
        const QUuid id = QUuid::fromString(text);
        // 32 digits and 4 hyphens make 36 characters, while the form with braces has 38. Text that
        // QUuid cannot parse gives a null identifier.
        if (text.size() != 36 || id.isNull())
            return std::nullopt;
        snapshot.playlistID = id;
    }
    snapshot.songPath = songPath.value;
    if (liveIndex.value)
        snapshot.liveIndex = qint64(*liveIndex.value);
    snapshot.backgroundPath = backgroundPath.value;
    if (audience.value)
        snapshot.audienceDisplayID = quint32(*audience.value);
    if (stage.value)
        snapshot.stageDisplayID = quint32(*stage.value);
    // Rounding undoes the error of binary fractions: 1.005 times 1000 comes out just under 1005,
    // and truncating it would lose a millisecond.
    snapshot.savedAt = referenceDate().addMSecs(qint64(std::llround(savedAt.toDouble() * 1000.0)));
    return snapshot;
}

void SessionStore::setRecovered(const std::optional<Snapshot>& snapshot)
{
    if (m_recovered == snapshot)
        return;
    // The value is stored before the signal, so a slot that reads recovered() sees the new one;
    // the comparison above keeps an equal value from signalling.
    m_recovered = snapshot;
    emit recoveredChanged();
}

void SessionStore::setLastWritten(const std::optional<Snapshot>& snapshot)
{
    if (m_lastWritten == snapshot)
        return;
    m_lastWritten = snapshot;
    emit lastWrittenChanged();
}

bool SessionStore::save(const Snapshot& snapshot)
{
    // While a write is unanswered, only that one is compared, because it will replace the last
    // written. With A on disk and B waiting, a save of A must be asked for again, or the file
    // would end at B.
    if (m_asked ? m_asked->samePlace(snapshot) : m_lastWritten && m_lastWritten->samePlace(snapshot))
        return true;
    const QString path = m_fileURL.toLocalFile();
    // The folder is created before the first write, and again before later ones until a write has
    // succeeded.
    if (!m_asked && !m_lastWritten)
        QDir().mkpath(QFileInfo(path).absolutePath());
    // Set before the write is handed over, because the answer is matched against it.
    m_asked = snapshot;
    // The match includes savedAt: if A, B and then A again are asked for at different times, the
    // answer to the first A does not pass for that of the last.
    m_writer->write(path, encode(snapshot), this, [this, snapshot, path](const BackgroundWriter::Outcome& failure) {
        // A snapshot superseded by a newer one waits for that one's answer.
        if (m_asked != snapshot)
            return;
        m_asked.reset();
        if (failure) {
            // Not remembered as written: the next save of the same place tries again,
            // instead of leaving the file behind the service for the rest of the run.
            qCWarning(lcServiceKit) << "session snapshot" << path << "not written:" << *failure;
            StoreHealth::shared().report(storeName(), *failure);
            return;
        }
        setLastWritten(snapshot);
    });
    return true;
}

void SessionStore::clear()
{
    // With nothing asked for, a late answer to an earlier write matches nothing, so it can neither
    // set lastWritten() again nor report a failure.
    m_asked.reset();
    setLastWritten(std::nullopt);
    m_writer->remove(m_fileURL.toLocalFile());
    // The wait is bounded so that a slow disk cannot hold up the program's end; running out of
    // time is only logged.
    if (!m_writer->flush(BackgroundWriter::kEndingWaitMs))
        qCWarning(lcServiceKit) << "session snapshot: the writer did not finish in" << BackgroundWriter::kEndingWaitMs
                                << "ms";
}

void SessionStore::load()
{
    const QDateTime now = m_now();
    QByteArray bytes;
    try {
        bytes = FileIO::readAll(m_fileURL.toLocalFile(), kMaximumFileBytes);
    } catch (const FileSystemError& error) {
        if (error.kind() != FileSystemError::Kind::noSuchFile)
            qCWarning(lcServiceKit) << "session snapshot not read; nothing restored:" << error.description();
        return;
    }
    const std::optional<Snapshot> snapshot = decode(bytes);
    if (!snapshot) {
        qCInfo(lcServiceKit) << "session snapshot" << m_fileURL.toLocalFile() << "is unusable; nothing restored";
        return;
    }
    if (!snapshot->recordsSomething())
        return;
    const double ageSeconds = double(snapshot->savedAt.msecsTo(now)) / 1000.0;
    // The limit is 43200 seconds, and a snapshot exactly that old is already refused.
    if (ageSeconds >= kMaximumAgeSeconds)
        return;
    setRecovered(snapshot);
}

// MARK: media folder moves

bool SessionStore::relocate(const MediaRelocation& relocation)
{
    // Works on its own copy and changes only the background path, so savedAt survives the move. No
    // result means there is nothing to rewrite: no background is recorded, or the relocation gives
    // no new path for it.
    const auto moved = [&relocation](std::optional<Snapshot> snapshot) -> std::optional<Snapshot> {
        if (!snapshot || !snapshot->backgroundPath)
            return std::nullopt;
        const std::optional<QString> path = relocation(*snapshot->backgroundPath);
        if (!path)
            return std::nullopt;
        snapshot->backgroundPath = path;
        return snapshot;
    };
    if (const std::optional<Snapshot> recovered = moved(m_recovered))
        setRecovered(recovered);
    // The file is rewritten here, after every snapshot already asked for.
    m_writer->flush();

    // The file may hold what an earlier run left behind, not only what this run wrote.
    std::optional<Snapshot> onDisk = m_lastWritten;
    const QString path = m_fileURL.toLocalFile();
    // The file is read only when this run has no written snapshot to go by.
    if (!onDisk) {
        try {
            onDisk = decode(FileIO::readAll(path, kMaximumFileBytes));
        } catch (const FileSystemError& error) {
            // No file: nothing points at the old place. A file that is there
            // but cannot be read may well name the old place: not done.
            if (error.kind() == FileSystemError::Kind::noSuchFile)
                return true;
            qCWarning(lcServiceKit) << "session snapshot not relocated:" << error.description();
            return false;
        }
        if (!onDisk) {
            qCWarning(lcServiceKit) << "session snapshot" << path << "not relocated: it holds no snapshot";
            return false;
        }
    }
    const std::optional<Snapshot> rewritten = moved(onDisk);
    // Nothing in the snapshot needs to move, which counts as success and leaves the file
    // untouched.
    if (!rewritten)
        return true;
    try {
        // Written directly rather than through the background writer, so the return value can tell
        // the caller whether the new path reached the file.
        FileIO::writeAtomically(path, encode(*rewritten));
    } catch (const Error& error) {
        qCWarning(lcServiceKit) << "session snapshot" << path
                                << "not rewritten after the media move:" << error.description();
        return false;
    }
    // When the snapshot came from an earlier run's file, lastWritten() stays empty, so the next
    // save() is not skipped as a repeat of it.
    if (m_lastWritten)
        setLastWritten(rewritten);
    return true;
}

} // namespace vesperon

#include "moc_SessionStore.cpp"
