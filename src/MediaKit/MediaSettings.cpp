#include "MediaSettings.h"

#include "MediaKitLog.h"
#include "VesperonStore.h"

#include <Platform/Error.h>
#include <Platform/FileIO.h>
#include <Platform/JsonFile.h>

#include <QFileInfo>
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

MediaSettings::MediaSettings(const std::optional<QUrl>& fileURL, QObject* parent)
    : QObject(parent), m_fileURL(fileURL ? *fileURL : defaultFileURL())
{
}

QUrl MediaSettings::defaultFileURL()
{
    return QUrl::fromLocalFile(VesperonStore::support().toLocalFile() + QStringLiteral("/media-settings.json"));
}

void MediaSettings::load()
{
    const QString path = m_fileURL.toLocalFile();
    const JsonFile::Reading reading = JsonFile::read(path);
    if (reading.status == JsonFile::Reading::Status::missing) {
        setIsUnreadable(false);
        return;
    }
    const QJsonDocument& document = reading.document;
    if (reading.status == JsonFile::Reading::Status::unreadable || !document.isObject()) {
        qCWarning(lcMedia) << "media settings unreadable:" << path << reading.problem;
        setIsUnreadable(true);
        return;
    }
    QHash<QString, Entry> decoded;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto entry = decodeEntry(it.value());
        if (!entry) {
            qCWarning(lcMedia) << "media settings undecodable at" << it.key();
            setIsUnreadable(true);
            return;
        }
        decoded.insert(it.key(), *entry);
    }
    setIsUnreadable(false);
    if (decoded != m_entries) {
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
    change(m_entries[url.toLocalFile()]);
    emit entriesChanged();
    save();
}

void MediaSettings::save() const
{
    // A file that exists but would not load is the operator's to repair; never replace it.
    if (m_isUnreadable)
        return;
    QJsonObject object;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        object.insert(it.key(), encodeEntry(it.value()));
    try {
        FileIO::writeAtomically(m_fileURL.toLocalFile(), QJsonDocument(object).toJson(QJsonDocument::Compact));
    } catch (const Error& error) {
        qCWarning(lcMedia) << "media settings not saved:" << error.description();
    }
}

void MediaSettings::setIsUnreadable(bool unreadable)
{
    if (unreadable == m_isUnreadable)
        return;
    m_isUnreadable = unreadable;
    emit isUnreadableChanged();
}

} // namespace vesperon
