/*
 * Keeps audio details in a hash keyed by item id and mirrors it as one JSON object. details()
 * answers from the hash; when the title is unknown it starts a read on the background pool, and
 * titleReadLanded() merges the result with the current note. Note edits wait on a single-shot
 * timer, while landed reads and relocations are saved at once. load() replaces the whole hash, and
 * its unreadable flag makes save() refuse to write.
 */
#include "AudioDetails.h"

#include "AudioTagReader.h"
#include <MediaKit/Playback/FutureHandoff.h>
#include <MediaKit/MediaKitLog.h>
#include <MediaKit/MediaBin/VesperonStore.h>

#include <Platform/Core/Error.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Processes/ProcessPools.h>
#include <Platform/Storage/StoreFile.h>

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>

namespace vesperon {
namespace {

// An entry: the note is required; title and artist may be missing or null.
// Throws JsonReader::Failure when a member has the wrong type.
AudioDetails::Details decodeDetails(const JsonReader& object)
{
    AudioDetails::Details details;
    details.note = object.string("note");
    details.title = object.optionalString("title");
    details.artist = object.optionalString("artist");
    return details;
}

// Leaves out an absent title or artist rather than writing null. decodeDetails() takes a missing
// member as an empty optional, so the entry reads back equal.
void encodeDetails(JsonWriter& out, const AudioDetails::Details& details)
{
    out.beginObject();
    if (details.artist) {
        out.key("artist");
        out.value(*details.artist);
    }
    out.key("note");
    out.value(details.note);
    if (details.title) {
        out.key("title");
        out.value(*details.title);
    }
    out.endObject();
}

// QHash has no dependable order, so the keys are sorted first; equal entries then give the same
// text on each save.
void encodeStore(JsonWriter& out, const QHash<QString, AudioDetails::Details>& entries)
{
    QStringList keys = entries.keys();
    std::sort(keys.begin(), keys.end());
    out.beginObject();
    for (const QString& key : std::as_const(keys)) {
        out.key(key);
        encodeDetails(out, entries.value(key));
    }
    out.endObject();
}

} // namespace

// m_file is built from m_fileURL, which works because the class declares m_fileURL before it. Keep
// that order when adding members.
AudioDetails::AudioDetails(const std::optional<QUrl>& fileURL, Reader reader, QObject* parent)
    : QObject(parent)
    , m_fileURL(fileURL ? *fileURL : defaultFileURL())
    , m_reader(reader ? std::move(reader) : Reader(&AudioDetails::readTitleAndArtist))
    , m_file(m_fileURL.toLocalFile(), QStringLiteral("음악 정보"), StoreFormat())
{
    m_pendingSave.setSingleShot(true);
    m_pendingSave.setInterval(saveDelayMs);
    connect(&m_pendingSave, &QTimer::timeout, this, &AudioDetails::save);
}

AudioDetails::~AudioDetails()
{
    // An active timer means a note edit is not on disk yet, and the timer dies with this object.
    if (m_pendingSave.isActive())
        save();
}

QUrl AudioDetails::defaultFileURL()
{
    return QUrl::fromLocalFile(VesperonStore::support().toLocalFile() + QStringLiteral("/audio-details.json"));
}

void AudioDetails::load()
{
    // The store may be the first thing written under a fresh support folder.
    QDir().mkpath(QFileInfo(m_file.path()).absolutePath());
    // Entries are gathered aside and moved in only when the state is present, so a document that
    // fails halfway leaves m_entries as it was. A key met twice keeps its last value.
    QHash<QString, Details> decoded;
    const StoreFile::State state = m_file.load([&decoded](const JsonValue& document) {
        if (document.type() != JsonValue::Type::object)
            return false;
        for (const JsonValue::Member& member : document.object()) {
            const QString key = QString::fromStdString(member.key);
            decoded.insert(key, decodeDetails(JsonReader(member.value, key)));
        }
        return true;
    });
    setIsUnreadable(m_file.isUnreadable());
    if (state == StoreFile::State::present && decoded != m_entries) {
        m_entries = std::move(decoded);
        emit entriesChanged();
    }
}

AudioDetails::Details AudioDetails::details(const MediaItem& item)
{
    const auto it = m_entries.constFind(item.id);
    if (it != m_entries.constEnd()) {
        // Copied because beginTitleRead() emits loadingChanged; a listener that changes the hash
        // there would invalidate the iterator.
        const Details stored = *it;
        if (!stored.title && !m_loading.contains(item.id))
            beginTitleRead(item);
        return stored;
    }
    beginTitleRead(item);
    // This placeholder is not stored; the entry appears only when the read lands or a note is set.
    return Details{item.name, std::nullopt, QString()};
}

void AudioDetails::setNote(const QString& note, const MediaItem& item)
{
    const auto it = m_entries.constFind(item.id);
    // A note typed before the tags were read leaves the title unknown, so that
    // the next details() still reads the file's own title and artist.
    Details updated = it != m_entries.constEnd() ? *it : Details{};
    updated.note = note;
    m_entries.insert(item.id, updated);
    emit entriesChanged();
    scheduleSave();
}

void AudioDetails::beginTitleRead(const MediaItem& item)
{
    if (m_loading.contains(item.id))
        return;
    // Marked before the signal, so a listener that calls details() again from loadingChanged does
    // not start a second read.
    m_loading.insert(item.id);
    emit loadingChanged();
    const QString key = item.id;
    whenFinished(this, QtConcurrent::run(&ProcessPools::background(), m_reader, item.url, item.name),
                 [this, key](const TitleAndArtist& read) { titleReadLanded(key, read); });
}

void AudioDetails::titleReadLanded(const QString& key, const TitleAndArtist& read)
{
    // The note as it is now: one typed while the read ran survives.
    const QString note = m_entries.value(key).note;
    // The entry gets its title before the id leaves m_loading. The other way round, a details()
    // call made from loadingChanged would find no title and read the file again.
    m_entries.insert(key, Details{read.title, read.artist, note});
    emit entriesChanged();
    m_loading.remove(key);
    emit loadingChanged();
    ++m_generation;
    emit generationChanged();
    save();
}

AudioDetails::TitleAndArtist AudioDetails::readTitleAndArtist(const QUrl& url, const QString& fallbackTitle)
{
    // Without tags the fallback title stands alone; tags with an artist but no title give the
    // fallback title with that artist.
    const auto tags = AudioTagReader::read(url.toLocalFile());
    if (!tags)
        return TitleAndArtist{fallbackTitle, std::nullopt};
    return TitleAndArtist{tags->title.value_or(fallbackTitle), tags->artist};
}

void AudioDetails::scheduleSave()
{
    // Starting a running timer restarts it: edits at 0, 300 and 500 ms lead to one write at 1100
    // ms.
    m_pendingSave.start();
}

bool AudioDetails::relocate(const MediaRelocation& relocation)
{
    // When rekey() reports no change there is nothing to write, which counts as success.
    if (!MediaRelocations::rekey(m_entries, relocation))
        return true;
    emit entriesChanged();
    return save();
}

bool AudioDetails::save()
{
    // This write includes any waiting note, so the timer would only write the same entries again.
    m_pendingSave.stop();
    // A file that exists but would not load is the operator's to repair: the
    // store file never replaces it.
    if (m_isUnreadable)
        return false;
    QDir().mkpath(QFileInfo(m_file.path()).absolutePath());
    return m_file.save([this](JsonWriter& out) { encodeStore(out, m_entries); });
}

void AudioDetails::setIsUnreadable(bool unreadable)
{
    if (unreadable == m_isUnreadable)
        return;
    m_isUnreadable = unreadable;
    emit isUnreadableChanged();
}

} // namespace vesperon

#include "moc_AudioDetails.cpp"
