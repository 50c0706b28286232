/*
 * Keeps optional overrides of a cue's fit, end behavior and mute, keyed by local file path, and
 * lays them over cues on request. Loading decodes the JSON file into a fresh table and swaps it in
 * only if the file is present and its content differs. The setters share one update step that
 * changes the table, announces it and then writes the whole table back. Lookups read the table in
 * memory, not the file.
 */
#include "MediaSettings.h"

#include "MediaKitLog.h"
#include "VesperonStore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vesperon {
namespace {

// Decodes one file entry; nothing when a member has the wrong type or an unknown value.
std::optional<MediaSettings::Entry> decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MediaSettings::Entry entry;

    const QJsonValue fit = object.value(QStringLiteral("fit"));
    // A missing or null member leaves its field unset, while a wrong type or unknown name rejects
    // the entry: {"fit": null} decodes to an entry without a fit, {"fit": 3} to nothing.
    if (!fit.isUndefined() && !fit.isNull()) {
        if (!fit.isString())
            return std::nullopt;
        entry.fit = Fits::fromString(fit.toString());
        if (!entry.fit)
            return std::nullopt;
    }
    const QJsonValue end = object.value(QStringLiteral("endBehavior"));
    if (!end.isUndefined() && !end.isNull()) {
        if (!end.isString())
            return std::nullopt;
        entry.endBehavior = EndBehaviors::fromString(end.toString());
        if (!entry.endBehavior)
            return std::nullopt;
    }
    const QJsonValue muted = object.value(QStringLiteral("isMuted"));
    if (!muted.isUndefined() && !muted.isNull()) {
        if (!muted.isBool())
            return std::nullopt;
        entry.isMuted = muted.toBool();
    }
    return entry;
}

// Writes a member only for a field that is set, so decodeEntry reads an unset field back as unset.
// An entry with no field set becomes an empty object and keeps its key.
QJsonObject encodeEntry(const MediaSettings::Entry& entry)
{
    QJsonObject object;
    if (entry.fit)
        object.insert(QStringLiteral("fit"), Fits::toString(*entry.fit));
    if (entry.endBehavior)
        object.insert(QStringLiteral("endBehavior"), EndBehaviors::toString(*entry.endBehavior));
    if (entry.isMuted)
        object.insert(QStringLiteral("isMuted"), *entry.isMuted);
    return object;
}

} // namespace

// m_file takes its path from m_fileURL, so m_fileURL has to be initialized first.
MediaSettings::MediaSettings(const std::optional<QUrl>& fileURL, QObject* parent)
    : QObject(parent)
    , m_fileURL(fileURL ? *fileURL : defaultFileURL())
    , m_file(m_fileURL.toLocalFile(), QStringLiteral("미디어별 설정"))
{
}

QUrl MediaSettings::defaultFileURL()
{
    return QUrl::fromLocalFile(VesperonStore::support().toLocalFile() + QStringLiteral("/media-settings.json"));
}

void MediaSettings::load()
{
    // Read before the load, which can change it; comparing the two afterwards limits the signal to
    // real changes.
    const bool wasUnreadable = m_file.isUnreadable();
    QHash<QString, Entry> decoded;
    const StoreFile::State state = m_file.load([&decoded](const QJsonDocument& document) {
        if (!document.isObject())
            return false;
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto entry = decodeEntry(it.value());
            // One bad entry refuses the whole document, so a partly decoded table never replaces
            // the current one.
            if (!entry) {
                qCWarning(lcMediaKit) << "media settings undecodable at" << it.key();
                return false;
            }
            decoded.insert(it.key(), *entry);
        }
        return true;
    });
    if (m_file.isUnreadable() != wasUnreadable)
        emit isUnreadableChanged();
    // In any other state the entries already in memory stay as they are, and an equal table is not
    // announced again.
    if (state == StoreFile::State::present && decoded != m_entries) {
        m_entries = decoded;
        emit entriesChanged();
    }
}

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

// A field the entry leaves unset keeps the cue's own value: with only isMuted stored as true, the
// result is muted and its fit and end behavior are those of the cue.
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
    // The index operator creates an empty entry for a path not seen before, so the first setter
    // call for a file needs no separate insertion.
    change(m_entries[url.toLocalFile()]);
    // Listeners run before the write and already read the new value through entry().
    emit entriesChanged();
    save();
}

// When rekey returns false, nothing is announced or written and the result is true; otherwise the
// result is that of the save.
bool MediaSettings::relocate(const MediaRelocation& relocation)
{
    if (!MediaRelocations::rekey(m_entries, relocation))
        return true;
    emit entriesChanged();
    return save();
}

bool MediaSettings::save() const
{
    QJsonObject object;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        object.insert(it.key(), encodeEntry(it.value()));
    return m_file.save(QJsonDocument(object));
}

} // namespace vesperon

#include "moc_MediaSettings.cpp"
