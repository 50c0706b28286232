/*
 * Reads the playlists from a JSON array and holds them beside the current selection, which is kept
 * as an id and looked up on demand. load fills a local list and swaps it in only at the end, so a
 * missing or unreadable file leaves the stored playlists untouched.
 */
#include "PlaylistStore.h"

#include "ServiceKitLog.h"

#include <MediaKit/VesperonStore.h>
#include <Platform/JsonFile.h>
#include <Platform/StoreHealth.h>

#include <QDir>

namespace vesperon {
namespace {

// This file is read leniently: a member that is missing or of another type reads
// as empty, and an entry that is no object as one without members.
QString textOf(const JsonValue& object, std::string_view key)
{
    // The type is checked first, so find is called only on an object.
    const JsonValue* value = object.type() == JsonValue::Type::object ? object.find(key) : nullptr;
    return value && value->type() == JsonValue::Type::string ? value->string() : QString();
}

const JsonValue::Array& arrayOf(const JsonValue& object, std::string_view key)
{
    // Static because a reference is returned: the empty array must outlive the call.
    static const JsonValue::Array none;
    const JsonValue* value = object.type() == JsonValue::Type::object ? object.find(key) : nullptr;
    return value && value->type() == JsonValue::Type::array ? value->array() : none;
}

} // namespace

PlaylistStore::PlaylistStore(const std::optional<QUrl>& fileURL, QUrl songsFolder, QObject* parent)
    : QObject(parent)
    , m_fileURL(
          fileURL
              ? *fileURL
              : QUrl::fromLocalFile(
                    QDir(VesperonStore::support().toLocalFile()).filePath(QStringLiteral("service-playlists.json"))))
    , m_songsFolder(std::move(songsFolder))
{
}

void PlaylistStore::setSelectedID(const std::optional<QUuid>& id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

std::optional<PlaylistStore::Playlist> PlaylistStore::selectedPlaylist() const
{
    if (!m_selectedID)
        return std::nullopt;
    // The selected id may name no loaded playlist, as setSelectedID does not check it; the result
    // is then none.
    for (const Playlist& playlist : m_playlists)
        if (playlist.id == *m_selectedID)
            return playlist;
    return std::nullopt;
}

void PlaylistStore::load()
{
    const JsonFile::Reading reading = JsonFile::read(m_fileURL.toLocalFile());
    // No file is a normal state: nothing is reported and no signal is sent.
    if (reading.status == JsonFile::Reading::Status::missing)
        return;
    // Valid JSON whose root is not an array counts as unreadable too; the problem text can then be
    // empty, hence the "not a list" below.
    if (reading.status == JsonFile::Reading::Status::unreadable || reading.document.type() != JsonValue::Type::array) {
        qCWarning(lcServiceKit) << "playlists" << m_fileURL.toLocalFile() << "unreadable:" << reading.problem;
        m_unreadable = true;
        // Kept as it is for repair; the operator hears that it is not in use.
        StoreHealth::shared().report(QStringLiteral("예배 순서"),
                                     m_fileURL.toLocalFile() + QStringLiteral(": ") +
                                         (reading.problem.isEmpty() ? QStringLiteral("not a list") : reading.problem));
        return;
    }
    QList<Playlist> playlists;
    for (const JsonValue& object : reading.document.array()) {
        Playlist playlist;
        playlist.id = QUuid::fromString(textOf(object, "id"));
        playlist.name = textOf(object, "name");
        for (const JsonValue& item : arrayOf(object, "items")) {
            // Any kind other than exactly "media", even a missing one, reads as a song. An item is
            // kept even when its id is null.
            playlist.items.append(
                {QUuid::fromString(textOf(item, "id")),
                 textOf(item, "kind") == QStringLiteral("media") ? Item::Kind::media : Item::Kind::song,
                 textOf(item, "path"), textOf(item, "title")});
        }
        // Text that is no UUID gives a null id, and such a playlist is dropped because it could
        // not be told apart by selection.
        if (!playlist.id.isNull())
            playlists.append(playlist);
    }
    m_playlists = playlists;
    emit playlistsChanged();
}

} // namespace vesperon

#include "moc_PlaylistStore.cpp"
