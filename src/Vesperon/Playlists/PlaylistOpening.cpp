/*
 * Carries playlist entries to where they are shown or played, and ties the sidebar and the slide
 * grid to the live controller. Both end up in open, which tells songs, audio and other media
 * apart; the sidebar may pass a music player, the grid passes none. The running order follows the
 * store's selected playlist through syncRunningOrder. The callbacks set here hold references to
 * the stores and the controller, which have to outlive them.
 */
#include "PlaylistOpening.h"

#include "LiturgoImportView.h"
#include "PlaylistSidebarView.h"

#include <Vesperon/Control/ControlWindow.h>
#include <Vesperon/SlideGrid/SlideGridController.h>

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <ServiceKit/Library/LibraryIndex.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistSelection.h>

#include <Platform/Settings/SecretStore.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QUrl>

namespace vesperon {
namespace PlaylistOpening {

// Every call makes a new id, so the same song can stand in a playlist more than once as separate
// entries. The path has the local form that open compares with the library.
PlaylistStore::Item songEntry(const LibraryItem& song)
{
    return {QUuid::createUuid(), PlaylistStore::Item::Kind::song, song.info.url.toLocalFile(), song.info.title, {}};
}

// Media that cannot be made into an item is ignored, and so is audio when music is null. Audio
// replaces the player's queue with this one entry; other media becomes the live background.
void open(const PlaylistStore::Item& item, LiveController& live, const LibraryStore& library, AudioEngine* music,
          SongOpening opening)
{
    const QUrl url = QUrl::fromLocalFile(item.path);
    if (item.kind == PlaylistStore::Item::Kind::media) {
        const std::optional<MediaItem> media = MediaItem::make(url);
        if (!media)
            return;
        if (media->kind == MediaCue::Kind::audio) {
            if (music) {
                music->setQueue({*media}, 0);
                music->play(true);
            }
            return;
        }
        live.setBackground(*media);
        return;
    }
    const auto openSong = [&live, opening](const LibraryItemPtr& song) {
        if (opening == SongOpening::atOnce)
            live.openNow(song);
        else
            live.open(song);
    };
    // Looks for the library's own item first, by exact path, so that the shared item is opened and
    // not a second copy of it. The first match ends the search.
    for (const LibraryItemPtr& known : library.items())
        if (known->info.url.toLocalFile() == item.path) {
            openSong(known);
            return;
        }
    // A song the library has not indexed is opened without joining the library.
    if (const std::optional<LibraryItemInfo> info = LibraryIndex::indexFile(url))
        openSong(std::make_shared<LibraryItem>(*info));
}

// No playlist gives an empty list. Songs come from existingSongItems, so media entries have no
// place in the order.
QList<LiveController::RunningOrderEntry> runningOrderOf(const std::optional<PlaylistStore::Playlist>& playlist)
{
    QList<LiveController::RunningOrderEntry> songs;
    if (playlist)
        for (const PlaylistStore::Item& item : playlist->existingSongItems())
            songs.append({item.title, QUrl::fromLocalFile(item.path)});
    return songs;
}

// No selection clears the running order, which is a different call from loading the empty order of
// a selected playlist without songs.
void syncRunningOrder(const PlaylistStore& store, LiveController& live)
{
    const std::optional<PlaylistStore::Playlist> playlist = store.selectedPlaylist();
    if (!playlist)
        live.clearRunningOrder();
    else
        live.loadRunningOrder(runningOrderOf(playlist));
}

void connectGrid(SlideGridController& grid, const PlaylistStore& store, const LibraryStore& library,
                 LiveController& live)
{
    // Only songs are in the running order: no entry here starts the music player.
    grid.openPlaylistItem = [&live, &library](const PlaylistStore::Item& item) {
        open(item, live, library, nullptr, SongOpening::atOnce);
    };
    grid.syncRunningOrder = [&store, &live] { syncRunningOrder(store, live); };
}

// Builds the sidebar, sets its callbacks and connections, and brings it up to date before the
// window gets it.
PlaylistSidebarView* install(ControlWindow& window, PlaylistStore& store, const LibraryStore& library,
                             LiveController& live, std::function<AudioEngine*()> music)
{
    auto* sidebar = new PlaylistSidebarView(store, library, window.playlistSelection());
    sidebar->makeServiceOrderImport = [&store, &library](QDialog* sheet) -> QWidget* {
        // The keyring store keeps no state of its own: one serves every sheet.
        static KeychainSecretStore secrets;
        // The manager is a child of the sheet, so it lives as long as the view that refers to it
        // and goes when the sheet is deleted.
        auto* network = new QNetworkAccessManager(sheet);
        return new LiturgoImportView(sheet, store, library, secrets, *network);
    };
    // Turns null when the window is destroyed, so the callbacks check it before they use the
    // window.
    QPointer<ControlWindow> host(&window);
    // Takes the focus away only from a line edit; a focus anywhere else stays where it is.
    const auto endTextEditing = [host] {
        if (host && qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QApplication::focusWidget()->clearFocus();
    };
    sidebar->onSelect = [host, endTextEditing] {
        endTextEditing();
        if (host)
            host->clearSlideSelection();
    };
    // The music player is made on its first use, not when the window is built.
    sidebar->onOpen = [&live, &library, music, endTextEditing](const PlaylistStore::Item& item) {
        endTextEditing();
        live.setShowsRunningOrder(true);
        // The kind is checked before music is called, because that call may create the player:
        // opening a song or a picture must not do so.
        const bool audio = item.kind == PlaylistStore::Item::Kind::media &&
                           MediaCue::kindOf(QUrl::fromLocalFile(item.path)) == MediaCue::Kind::audio;
        open(item, live, library, audio && music ? music() : nullptr);
    };
    // Passes the open song's path, or nullopt when nothing is open, so that the sidebar drops its
    // mark.
    const auto markOpen = [sidebar, &live] {
        const LibraryItemPtr openItem = live.openItem();
        sidebar->setOpenPath(openItem ? std::optional<QString>(openItem->info.url.toLocalFile()) : std::nullopt);
    };
    QObject::connect(&live, &LiveController::openSongChanged, sidebar, markOpen);
    // The signal reports only later changes, so a song that is already open is marked by this
    // first call.
    markOpen();
    const auto sync = [&store, &live] { syncRunningOrder(store, live); };
    // Both signals are needed: the selected playlist can change its entries without a new
    // selection, and the selection can move without any playlist changing. With the sidebar as
    // context, the connections end when it is destroyed.
    QObject::connect(&store, &PlaylistStore::playlistsChanged, sidebar, sync);
    QObject::connect(&store, &PlaylistStore::selectedIDChanged, sidebar, sync);
    sync();
    window.setPlaylistSidebar(sidebar, &store);
    return sidebar;
}

} // namespace PlaylistOpening
} // namespace vesperon
