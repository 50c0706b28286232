#pragma once

#include "ServiceCheck.h"

#include <functional>

namespace vesperon {

class LiveController;
class MediaLibrary;

// The machine's own answers to the pre-service check's questions: screens and
// open outputs from the live controller, folders and songs from the disk,
// fonts from the font configuration.
namespace ServiceCheckSources {

// Main thread.
DisplayReading readDisplays(const LiveController& live);

// The media root from the storage settings and the linked folders as they were
// when it was made. Any thread once made.
class DiskMediaStorage : public MediaStorageProbe {
public:
    explicit DiskMediaStorage(QList<QUrl> linkedFolders) : m_linkedFolders(std::move(linkedFolders)) {}
    bool mediaRootIsMissing() const override;
    QString mediaRootPath() const override;
    QList<QUrl> linkedFolders() const override { return m_linkedFolders; }
    bool isMissing(const QUrl& folder) const override;

private:
    QList<QUrl> m_linkedFolders;
};

// Any thread.
class DiskPlaylistFiles : public PlaylistFiles {
public:
    bool exists(const QString& path) const override;
    SongPtr loadSong(const QUrl& url) const override;
};

// Answers are those of FontAvailability; the family set is the font
// catalogue's, made once per process on first use and then kept. Any thread.
class InstalledFontProbe : public FontProbe {
public:
    bool isInstalled(const QString& name) const override;
    const QSet<QString>& lowercasedFamilies() const override;
    // As the slide renderer resolves the name.
    QString drawnFamily(const QString& name) const override;
};

// Reads on the main thread what the check needs of the live controller, the
// media library and the selected playlist, and answers the rest of the check
// as work that reads only files and fonts, for a worker thread.
std::function<ServiceCheck()> prepare(const LiveController& live, const MediaLibrary& media,
                                      const std::optional<PlaylistStore::Playlist>& playlist);

} // namespace ServiceCheckSources
} // namespace vesperon
