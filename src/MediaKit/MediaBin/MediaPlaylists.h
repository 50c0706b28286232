#pragma once

#include "MediaItem.h"

#include <Platform/Storage/StoreFile.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "MediaRelocation.h"
#include <QUuid>

#include <optional>

namespace vesperon {

// The operator's named, ordered lists of media files, kept as paths (a file
// moved or deleted later stays listed and shows as missing) in
// "media-playlists.json" in the support folder. Paths are compared as Unicode
// text under canonical equivalence: composed and decomposed Hangul are one
// path. A file that exists but cannot be decoded is never overwritten.
// Lives on the main thread.
class MediaPlaylists : public QObject {
    Q_OBJECT

public:
    struct Playlist {
        QUuid id;
        QString name;
        QStringList paths;
        bool operator==(const Playlist&) const = default;
    };

    // One resolved row of a playlist.
    struct Entry {
        QString path;
        std::optional<MediaItem> item;
        const QString& id() const { return path; }
        bool isMissing() const { return !item.has_value(); }
        // The item's name, else the file name with its extension.
        QString displayName() const;
        bool operator==(const Entry&) const = default;
    };

    // No file given: "media-playlists.json" in the support folder. Reads nothing.
    explicit MediaPlaylists(const std::optional<QUrl>& fileURL = std::nullopt, QObject* parent = nullptr);

    const QList<Playlist>& playlists() const { return m_playlists; }
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    bool isUnreadable() const { return m_file.isUnreadable(); }
    const QUrl& fileURL() const { return m_fileURL; }

    void load();
    std::optional<Playlist> selected() const;
    Playlist create(const QString& name);
    void rename(const QUuid& id, const QString& name);
    void remove(const QUuid& id);
    void add(const MediaItem& item, const QUuid& playlist);
    void removePath(const QString& path, const QUuid& playlist);
    void move(const QUuid& playlist, int from, int to);
    void reorder(const QUuid& playlist, const QStringList& paths);
    // One entry per stored path, in order: the library's item for it, else an
    // item made from the file, else missing.
    static QList<Entry> entries(const Playlist& playlist, const QList<MediaItem>& items);

    // Points every stored path the relocation maps at its new place and saves
    // at once. False when the change did not reach the disk (it holds for this run).
    bool relocate(const MediaRelocation& relocation);

    static QUrl defaultFileURL();

signals:
    void playlistsChanged();
    void selectedIDChanged();
    void isUnreadableChanged();

private:
    void setPlaylists(const QList<Playlist>& playlists);
    bool save() const;

    QList<Playlist> m_playlists;
    std::optional<QUuid> m_selectedID;
    QUrl m_fileURL;
    StoreFile m_file;
};

} // namespace vesperon
