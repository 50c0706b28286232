#include "ServiceCheckSources.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <RenderKit/Slides/AttributedTextLayout.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/FontCatalog.h>

#include <QFileInfo>

namespace vesperon::ServiceCheckSources {

DisplayReading readDisplays(const LiveController& live)
{
    // Asked of the outputs themselves: the windows open now, not the last role change.
    return {int(live.availableScreens().size()), live.hasOpenOutputs()};
}

bool DiskMediaStorage::mediaRootIsMissing() const
{
    return VesperonStore::mediaRootIsMissing();
}

QString DiskMediaStorage::mediaRootPath() const
{
    return VesperonStore::mediaRoot().toLocalFile();
}

bool DiskMediaStorage::isMissing(const QUrl& folder) const
{
    return !QFileInfo::exists(folder.toLocalFile());
}

bool DiskPlaylistFiles::exists(const QString& path) const
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

SongPtr DiskPlaylistFiles::loadSong(const QUrl& url) const
{
    return SongLoader::load(url);
}

bool InstalledFontProbe::isInstalled(const QString& name) const
{
    return FontAvailability::isInstalled(name);
}

const QSet<QString>& InstalledFontProbe::lowercasedFamilies() const
{
    // The font menus' own list, made once per run from the faces the font
    // lookup knows: Qt's family list writes a family that several foundries
    // make as "Nimbus Sans [urw]", which no song names.
    return FontCatalog::lowercasedFamilies();
}

QString InstalledFontProbe::drawnFamily(const QString& name) const
{
    return AttributedTextLayout::drawnFamily(name);
}

std::function<ServiceCheck()> prepare(const LiveController& live, const MediaLibrary& media,
                                      const std::optional<PlaylistStore::Playlist>& playlist)
{
    const DisplayReading displays = readDisplays(live);
    const QList<QUrl> linked = media.linkedFolders();
    return [displays, linked, playlist] {
        return ServiceCheck::run(displays, DiskMediaStorage(linked), playlist, DiskPlaylistFiles(),
                                 InstalledFontProbe());
    };
}

} // namespace vesperon::ServiceCheckSources
