#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace vesperon {

// The service playlists: read from "service-playlists.json" and the selected
// playlist. This holds what the application's start-up and session need; the
// editing operations and the service-order import arrive with the playlists'
// own issue (#11). A file that cannot be read marks the store unreadable, and
// an unreadable store never writes over it. Lives on the main thread.
class PlaylistStore : public QObject {
    Q_OBJECT

public:
    struct Item {
        enum class Kind { song, media };
        QUuid id;
        Kind kind = Kind::song;
        QString path;
        QString title;
        bool operator==(const Item&) const = default;
    };
    struct Playlist {
        QUuid id;
        QString name;
        QList<Item> items;
        bool operator==(const Playlist&) const = default;
    };

    // No file: "service-playlists.json" in the support folder.
    PlaylistStore(const std::optional<QUrl>& fileURL, QUrl songsFolder, QObject* parent = nullptr);

    QUrl fileURL() const { return m_fileURL; }
    QUrl songsFolder() const { return m_songsFolder; }
    const QList<Playlist>& playlists() const { return m_playlists; }
    bool isUnreadable() const { return m_unreadable; }

    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    std::optional<Playlist> selectedPlaylist() const;

    void load();

signals:
    void playlistsChanged();
    void selectedIDChanged();

private:
    QUrl m_fileURL;
    QUrl m_songsFolder;
    QList<Playlist> m_playlists;
    std::optional<QUuid> m_selectedID;
    bool m_unreadable = false;
};

} // namespace vesperon
