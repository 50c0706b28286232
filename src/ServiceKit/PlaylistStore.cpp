#include "PlaylistStore.h"

#include "ServiceKitLog.h"

#include <MediaKit/VesperonStore.h>
#include <Platform/JsonFile.h>
#include <Platform/StoreHealth.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace vesperon {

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
    for (const Playlist& playlist : m_playlists)
        if (playlist.id == *m_selectedID)
            return playlist;
    return std::nullopt;
}

void PlaylistStore::load()
{
    const JsonFile::Reading reading = JsonFile::read(m_fileURL.toLocalFile());
    if (reading.status == JsonFile::Reading::Status::missing)
        return;
    if (reading.status == JsonFile::Reading::Status::unreadable || !reading.document.isArray()) {
        qCWarning(lcServiceKit) << "playlists" << m_fileURL.toLocalFile() << "unreadable:" << reading.problem;
        m_unreadable = true;
        // Kept as it is for repair; the operator hears that it is not in use.
        StoreHealth::shared().report(QStringLiteral("예배 순서"),
                                     m_fileURL.toLocalFile() + QStringLiteral(": ") +
                                         (reading.problem.isEmpty() ? QStringLiteral("not a list") : reading.problem));
        return;
    }
    QList<Playlist> playlists;
    for (const QJsonValue& value : reading.document.array()) {
        const QJsonObject object = value.toObject();
        Playlist playlist;
        playlist.id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
        playlist.name = object.value(QStringLiteral("name")).toString();
        for (const QJsonValue& entry : object.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = entry.toObject();
            playlist.items.append(
                {QUuid::fromString(item.value(QStringLiteral("id")).toString()),
                 item.value(QStringLiteral("kind")).toString() == QStringLiteral("media") ? Item::Kind::media
                                                                                          : Item::Kind::song,
                 item.value(QStringLiteral("path")).toString(), item.value(QStringLiteral("title")).toString()});
        }
        if (!playlist.id.isNull())
            playlists.append(playlist);
    }
    m_playlists = playlists;
    emit playlistsChanged();
}

} // namespace vesperon

#include "moc_PlaylistStore.cpp"
