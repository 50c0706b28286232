#include "SessionStore.h"

#include <ServiceKit/ServiceKitLog.h>

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Storage/StoreFormat.h>
#include <Platform/Storage/StoreHealth.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace vesperon {

namespace {

constexpr std::string_view kSongPath = "songPath";
constexpr std::string_view kLiveIndex = "liveIndex";
constexpr std::string_view kBackgroundPath = "backgroundPath";
constexpr std::string_view kPlaylistID = "playlistID";
constexpr std::string_view kAudienceDisplayID = "audienceDisplayID";
constexpr std::string_view kStageDisplayID = "stageDisplayID";
constexpr std::string_view kSavedAt = "savedAt";
constexpr std::string_view kShowsLogo = "showsLogo";

// A reading of one optional field: absent, present, or unusable (which makes
// the whole snapshot unusable).
template <typename T> struct Field {
    bool usable = true;
    std::optional<T> value;
};

// A missing key and null both mean "not recorded".
const JsonValue* present(const JsonValue& object, std::string_view key)
{
    const JsonValue* value = object.find(key);
    return value && !value->isNull() ? value : nullptr;
}

Field<QString> readText(const JsonValue& object, std::string_view key)
{
    const JsonValue* value = present(object, key);
    if (!value)
        return {};
    if (value->type() != JsonValue::Type::string)
        return {false, {}};
    return {true, value->string()};
}

// Integer fields take only whole numbers inside their range (and inside what
// a double holds exactly, as every reader of the file sees the number).
Field<bool> readFlag(const JsonValue& object, std::string_view key)
{
    const JsonValue* value = present(object, key);
    if (!value)
        return {};
    if (value->type() != JsonValue::Type::boolean)
        return {false, {}};
    return {true, value->boolean()};
}

Field<double> readWhole(const JsonValue& object, std::string_view key, double lowest, double highest)
{
    const JsonValue* value = present(object, key);
    if (!value)
        return {};
    if (value->type() != JsonValue::Type::number)
        return {false, {}};
    const double number = value->number().value;
    if (!std::isfinite(number) || std::trunc(number) != number || number < lowest || number > highest)
        return {false, {}};
    return {true, number};
}

// The file of a later release: a format version above the one this program writes.
bool isOfLaterRelease(const QByteArray& bytes)
{
    const std::optional<JsonValue> parsed = JsonValue::parseObject(bytes);
    if (!parsed)
        return false;
    try {
        (void)StoreFormat().upToDate(*parsed, SessionStore::storeName());
    } catch (const StoreFormat::NewerVersion&) {
        return true;
    } catch (const JsonReader::Failure&) {
    }
    return false;
}

} // namespace

bool SessionStore::Snapshot::samePlace(const Snapshot& other) const
{
    Snapshot retimed = other;
    retimed.savedAt = savedAt;
    return retimed == *this;
}

bool SessionStore::Snapshot::recordsSomething() const
{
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
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

QByteArray SessionStore::encode(const Snapshot& snapshot)
{
    // Keys in ascending order, as the writer requires and as earlier runs wrote them.
    JsonWriter writer;
    StoreFormat().mark(writer);
    writer.beginObject();
    if (snapshot.audienceDisplayID) {
        writer.key(kAudienceDisplayID);
        writer.value(qint64(*snapshot.audienceDisplayID));
    }
    if (snapshot.backgroundPath) {
        writer.key(kBackgroundPath);
        writer.value(*snapshot.backgroundPath);
    }
    if (snapshot.liveIndex) {
        writer.key(kLiveIndex);
        writer.value(qint64(*snapshot.liveIndex));
    }
    if (snapshot.playlistID) {
        writer.key(kPlaylistID);
        writer.value(snapshot.playlistID->toString(QUuid::WithoutBraces).toUpper());
    }
    writer.key(kSavedAt);
    // Whole seconds as an integer, as earlier versions wrote them: the shortest
    // form of a double would give 1e+10.
    const qint64 savedMilliseconds = referenceDate().msecsTo(snapshot.savedAt);
    if (savedMilliseconds % 1000 == 0)
        writer.value(savedMilliseconds / 1000);
    else
        writer.value(double(savedMilliseconds) / 1000.0);
    // Written only when on: the files of earlier runs simply lack it.
    if (snapshot.showsLogo) {
        writer.key(kShowsLogo);
        writer.value(true);
    }
    if (snapshot.songPath) {
        writer.key(kSongPath);
        writer.value(*snapshot.songPath);
    }
    if (snapshot.stageDisplayID) {
        writer.key(kStageDisplayID);
        writer.value(qint64(*snapshot.stageDisplayID));
    }
    writer.endObject();
    return writer.take();
}

std::optional<SessionStore::Snapshot> SessionStore::decode(const QByteArray& bytes)
{
    const std::optional<JsonValue> parsed = JsonValue::parseObject(bytes);
    if (!parsed)
        return std::nullopt;
    JsonValue object;
    try {
        object = StoreFormat().upToDate(*parsed, storeName());
    } catch (const StoreFormat::NewerVersion& newer) {
        // Refused like any store's file of a later release (load() then leaves the file alone).
        qCWarning(lcServiceKit) << "session snapshot not restored:" << newer.description();
        return std::nullopt;
    } catch (const JsonReader::Failure&) {
        return std::nullopt;
    }

    const JsonValue* savedAt = object.find(kSavedAt);
    if (!savedAt || savedAt->type() != JsonValue::Type::number || !std::isfinite(savedAt->number().value))
        return std::nullopt;
    const double savedSeconds = savedAt->number().value;
    // Beyond a few thousand years a date is no time this program wrote.
    constexpr double kLimitSeconds = 1.0e11;
    if (std::abs(savedSeconds) > kLimitSeconds)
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
    const Field<bool> showsLogo = readFlag(object, kShowsLogo);
    if (!songPath.usable || !liveIndex.usable || !backgroundPath.usable || !playlistText.usable || !audience.usable ||
        !stage.usable || !showsLogo.usable)
        return std::nullopt;

    Snapshot snapshot;
    if (playlistText.value) {
        // Only the 8-4-4-4-12 form, in either case; QUuid alone also takes braces.
        const QString text = *playlistText.value;
        const QUuid id = QUuid::fromString(text);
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
    snapshot.showsLogo = showsLogo.value.value_or(false);
    snapshot.savedAt = referenceDate().addMSecs(qint64(std::llround(savedSeconds * 1000.0)));
    return snapshot;
}

void SessionStore::setRecovered(const std::optional<Snapshot>& snapshot)
{
    if (m_recovered == snapshot)
        return;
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
    if (m_claim == FileClaim::laterRelease)
        return false;
    m_claim = FileClaim::ours;
    if (m_asked ? m_asked->samePlace(snapshot) : m_lastWritten && m_lastWritten->samePlace(snapshot))
        return true;
    const QString path = m_fileURL.toLocalFile();
    if (!m_asked && !m_lastWritten)
        QDir().mkpath(QFileInfo(path).absolutePath());
    m_asked = snapshot;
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
    m_asked.reset();
    setLastWritten(std::nullopt);
    const QString path = m_fileURL.toLocalFile();
    // An end that comes before the start-up has read the file (a signal
    // during the start-up) judges it here.
    if (m_claim == FileClaim::undecided) {
        try {
            m_claim =
                isOfLaterRelease(FileIO::readAll(path, kMaximumFileBytes)) ? FileClaim::laterRelease : FileClaim::ours;
        } catch (const FileSystemError&) {
            m_claim = FileClaim::ours;
        }
    }
    if (m_claim == FileClaim::laterRelease)
        qCInfo(lcServiceKit) << "session snapshot" << path << "of a later release kept as it is";
    else
        m_writer->remove(path);
    if (!m_writer->flush(BackgroundWriter::kEndingWaitMs))
        qCWarning(lcServiceKit) << "session snapshot: the writer did not finish in" << BackgroundWriter::kEndingWaitMs
                                << "ms";
}

void SessionStore::load()
{
    const QDateTime now = m_now();
    QByteArray bytes;
    // A file that cannot be read is this run's to replace, as an unusable one is.
    m_claim = FileClaim::ours;
    try {
        bytes = FileIO::readAll(m_fileURL.toLocalFile(), kMaximumFileBytes);
    } catch (const FileSystemError& error) {
        if (error.kind() != FileSystemError::Kind::noSuchFile)
            qCWarning(lcServiceKit) << "session snapshot not read; nothing restored:" << error.description();
        return;
    }
    const std::optional<Snapshot> snapshot = decode(bytes);
    if (!snapshot) {
        if (isOfLaterRelease(bytes)) {
            m_claim = FileClaim::laterRelease;
            qCInfo(lcServiceKit) << "session snapshot" << m_fileURL.toLocalFile()
                                 << "is a later release's: kept as it is, and this run records none";
            return;
        }
        qCInfo(lcServiceKit) << "session snapshot" << m_fileURL.toLocalFile() << "is unusable; nothing restored";
        return;
    }
    if (!snapshot->recordsSomething())
        return;
    const double ageSeconds = double(snapshot->savedAt.msecsTo(now)) / 1000.0;
    if (ageSeconds >= kMaximumAgeSeconds)
        return;
    setRecovered(snapshot);
}

// MARK: media folder moves

bool SessionStore::relocate(const MediaRelocation& relocation)
{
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
    if (!onDisk) {
        QByteArray bytes;
        try {
            bytes = FileIO::readAll(path, kMaximumFileBytes);
        } catch (const FileSystemError& error) {
            // No file: nothing points at the old place. A file that is there
            // but cannot be read may well name the old place: not done.
            if (error.kind() == FileSystemError::Kind::noSuchFile)
                return true;
            qCWarning(lcServiceKit) << "session snapshot not relocated:" << error.description();
            return false;
        }
        onDisk = decode(bytes);
        // A later release's file holds nothing of this run, as the other
        // stores' files of a later release hold nothing they could move.
        if (!onDisk && isOfLaterRelease(bytes))
            return true;
        if (!onDisk) {
            qCWarning(lcServiceKit) << "session snapshot" << path << "not relocated: it holds no snapshot";
            return false;
        }
    }
    const std::optional<Snapshot> rewritten = moved(onDisk);
    if (!rewritten)
        return true;
    try {
        FileIO::writeAtomically(path, encode(*rewritten));
    } catch (const Error& error) {
        qCWarning(lcServiceKit) << "session snapshot" << path
                                << "not rewritten after the media move:" << error.description();
        return false;
    }
    if (m_lastWritten)
        setLastWritten(rewritten);
    return true;
}

} // namespace vesperon

#include "moc_SessionStore.cpp"
