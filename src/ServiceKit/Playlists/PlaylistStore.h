#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace vesperon {

class BackgroundWriter;
class StoreFile;

// The service playlists and which one is selected, kept in
// "service-playlists.json". The file is read all or nothing: one damaged
// entry makes the whole file unreadable, nothing of it is loaded, and no save
// writes over it for the rest of the run (the operator is told through
// StoreHealth, and the sidebar says that changes are not being saved). Song
// entries whose files moved to the program's own song format or out of the old
// media folder are re-pointed on load, after a one-time copy of the file.
// Files are looked for under the stored path and its composed and decomposed
// Unicode forms, so files copied from another system are found. Lives on the
// main thread; loads read the file there, and saves write it there too unless
// a background writer is set, which then writes every save in turn.
class PlaylistStore : public QObject {
    Q_OBJECT

public:
    struct Item {
        enum class Kind { song, media };
        QUuid id;
        Kind kind = Kind::song;
        QString path;
        QString title;
        QString note;
        bool operator==(const Item&) const = default;
    };
    struct Playlist {
        QUuid id;
        QString name;
        QList<Item> items;
        std::optional<QString> liturgoServiceID;
        bool operator==(const Playlist&) const = default;

        // The song entries whose files exist, in order; asks the file system on every call.
        QList<Item> existingSongItems() const;
    };

    // No file: "service-playlists.json" in the support folder.
    PlaylistStore(const std::optional<QUrl>& fileURL, QUrl songsFolder, QObject* parent = nullptr);
    ~PlaylistStore() override;

    static QUrl defaultFileURL();

    QUrl fileURL() const { return m_fileURL; }
    QUrl songsFolder() const { return m_songsFolder; }
    const QList<Playlist>& playlists() const { return m_playlists; }
    // The file exists but could not be read: nothing is written until a later load succeeds.
    bool isUnreadable() const { return m_unreadable; }
    // The last write failed (the reason is with StoreHealth); cleared by the next good write.
    bool lastSaveFailed() const { return m_lastSaveFailed; }

    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    std::optional<Playlist> selectedPlaylist() const;

    void load();
    void save();
    // From now on saves (and the copy before a repair) are written by
    // `writer`, in the order asked, and the caller never waits on the disk;
    // lastSaveFailed() follows as each write answers. Null: written at once.
    void setWriter(BackgroundWriter* writer) { m_writer = writer; }

    Playlist create(const QString& name);
    void rename(const QUuid& playlistID, const QString& name);
    // Saves also when no playlist had the id.
    void deletePlaylist(const QUuid& playlistID);
    void append(const Item& item, const QUuid& playlistID);
    void removeItem(const QUuid& itemID, const QUuid& playlistID);
    void removeItems(const QSet<QUuid>& itemIDs, const QUuid& playlistID);
    // `destination`: the index before which the entry lands, counted before the
    // move. False when nothing changed (nothing is saved then).
    bool moveItem(const QUuid& itemID, const QUuid& playlistID, int destination);
    // Creates or refreshes the playlist imported from the service. An entry
    // whose path recurs keeps the old entry's id (and its note when the new one
    // is empty); each old entry lends its id once, so a song sung twice keeps
    // two ids.
    Playlist upsertImported(const QString& serviceID, const QString& name, const QList<Item>& items);

    // Re-points song entries whose files are gone; sets `changed` when any was.
    QList<Playlist> repairPaths(const QList<Playlist>& playlists, bool* changed) const;
    // The folder holding the file is "곡" inside "Tollmarin 미디어" (in either Unicode form).
    static bool isLegacySongPath(const QString& path);
    // The form of `path` under which something exists (the path itself, its
    // composed or its decomposed form), or none.
    static std::optional<QString> existingForm(const QString& path);
    static bool fileExists(const QString& path) { return existingForm(path).has_value(); }
    // Equal as Unicode text: composed and decomposed forms alike.
    static bool sameText(const QString& a, const QString& b);

    // The stored words of the entry kinds.
    static QString kindWord(Item::Kind kind);

signals:
    void playlistsChanged();
    void selectedIDChanged();
    void unreadableChanged();
    void saveFailedChanged();

private:
    void setPlaylists(const QList<Playlist>& playlists);
    void setUnreadable(bool unreadable);
    Playlist* find(const QUuid& playlistID, QList<Playlist>& playlists) const;
    void backUpBeforeRepair() const;
    void setSaveFailed(bool failed);

    QUrl m_fileURL;
    QUrl m_songsFolder;
    std::unique_ptr<StoreFile> m_file;
    BackgroundWriter* m_writer = nullptr;
    QList<Playlist> m_playlists;
    std::optional<QUuid> m_selectedID;
    bool m_unreadable = false;
    bool m_lastSaveFailed = false;
};

} // namespace vesperon
