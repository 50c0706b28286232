/*
 * Remembers fit, end behaviour and muting per media file and lays them over a cue on request.
 * Entries are keyed by local path, and each member is optional: an empty one leaves the cue's own
 * value in force. The setters go through update, which changes the entry, signals and then saves.
 * Loading replaces all entries or, when one cannot be decoded, none.
 */
#include "MediaSettings.h"

#include <MediaKit/MediaKitLog.h>
#include "VesperonStore.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>

#include <algorithm>

namespace vesperon {
namespace {

// Decodes one file entry; nothing when a member has an unknown value. Throws
// JsonReader::Failure when one has the wrong type.
std::optional<MediaSettings::Entry> decodeEntry(const JsonReader& object)
{
    MediaSettings::Entry entry;
    if (const std::optional<QString> fit = object.optionalString("fit")) {
        entry.fit = Fits::table.fromWord(*fit);
        // An unknown word is refused rather than read as unset, since the next save would then
        // drop it.
        if (!entry.fit)
            return std::nullopt;
    }
    if (const std::optional<QString> end = object.optionalString("endBehavior")) {
        entry.endBehavior = EndBehaviors::table.fromWord(*end);
        if (!entry.endBehavior)
            return std::nullopt;
    }
    entry.isMuted = object.optionalBoolean("isMuted");
    return entry;
}

// Leaves out members that are not set, which decodeEntry reads back as not set.
void encodeEntry(JsonWriter& out, const MediaSettings::Entry& entry)
{
    out.beginObject();
    if (entry.endBehavior) {
        out.key("endBehavior");
        out.value(EndBehaviors::table.word(*entry.endBehavior));
    }
    if (entry.fit) {
        out.key("fit");
        out.value(Fits::table.word(*entry.fit));
    }
    if (entry.isMuted) {
        out.key("isMuted");
        out.value(*entry.isMuted);
    }
    out.endObject();
}

} // namespace

MediaSettings::MediaSettings(const std::optional<QUrl>& fileURL, QObject* parent)
    : QObject(parent)
    , m_fileURL(fileURL ? *fileURL : defaultFileURL())
    , m_file(m_fileURL.toLocalFile(), QStringLiteral("미디어별 설정"), StoreFormat())
{
}

QUrl MediaSettings::defaultFileURL()
{
    return QUrl::fromLocalFile(VesperonStore::support().toLocalFile() + QStringLiteral("/media-settings.json"));
}

void MediaSettings::load()
{
    const bool wasUnreadable = m_file.isUnreadable();
    QHash<QString, Entry> decoded;
    const StoreFile::State state = m_file.load([&decoded](const JsonValue& document) {
        if (document.type() != JsonValue::Type::object)
            return false;
        for (const JsonValue::Member& member : document.object()) {
            const QString key = QString::fromStdString(member.key);
            auto entry = decodeEntry(JsonReader(member.value, key));
            if (!entry) {
                qCWarning(lcMediaKit) << "media settings undecodable at" << key;
                // Refuses the whole document for one bad entry; decoded may be partly filled by
                // then and is not used.
                return false;
            }
            decoded.insert(key, *entry);
        }
        return true;
    });
    if (m_file.isUnreadable() != wasUnreadable)
        emit isUnreadableChanged();
    if (state == StoreFile::State::present && decoded != m_entries) {
        m_entries = decoded;
        emit entriesChanged();
    }
}

// The path is looked up exactly as the URL spells it, without normalising; update forms its key
// the same way, and the two must stay alike.
std::optional<MediaSettings::Entry> MediaSettings::entry(const QUrl& url) const
{
    const auto it = m_entries.constFind(url.toLocalFile());
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

void MediaSettings::setFit(MediaCue::Fit fit, const QUrl& url)
{
    update(url, [fit](Entry& entry) { entry.fit = fit; });
}

void MediaSettings::setEndBehavior(MediaCue::EndBehavior behavior, const QUrl& url)
{
    update(url, [behavior](Entry& entry) { entry.endBehavior = behavior; });
}

void MediaSettings::setMuted(bool muted, const QUrl& url)
{
    update(url, [muted](Entry& entry) { entry.isMuted = muted; });
}

// Works on a copy and replaces only what was stored: an entry with just isMuted set leaves the
// cue's fit and end behaviour as they were.
MediaCue MediaSettings::apply(const MediaCue& cue) const
{
    MediaCue result = cue;
    const auto stored = entry(cue.url);
    if (!stored)
        return result;
    if (stored->fit)
        result.fit = *stored->fit;
    if (stored->endBehavior)
        result.endBehavior = *stored->endBehavior;
    if (stored->isMuted)
        result.isMuted = *stored->isMuted;
    return result;
}

void MediaSettings::update(const QUrl& url, const std::function<void(Entry&)>& change)
{
    // The subscript creates an empty entry for a file that has none, so its first setting leaves
    // the other two unset.
    change(m_entries[url.toLocalFile()]);
    emit entriesChanged();
    save();
}

bool MediaSettings::relocate(const MediaRelocation& relocation)
{
    // Nothing moved, so there is nothing to write and that counts as success.
    if (!MediaRelocations::rekey(m_entries, relocation))
        return true;
    emit entriesChanged();
    return save();
}

bool MediaSettings::save() const
{
    // A QHash has no fixed order; sorting the keys makes the same settings give the same file each
    // time.
    QStringList keys = m_entries.keys();
    std::sort(keys.begin(), keys.end());
    return m_file.save([&](JsonWriter& out) {
        out.beginObject();
        for (const QString& key : std::as_const(keys)) {
            out.key(key);
            encodeEntry(out, m_entries.value(key));
        }
        out.endObject();
    });
}

} // namespace vesperon

#include "moc_MediaSettings.cpp"
