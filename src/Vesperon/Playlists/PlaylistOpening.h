#pragma once

#include <LiveKit/LiveController.h>
#include <ServiceKit/Playlists/PlaylistStore.h>

#include <functional>
#include <optional>

namespace vesperon {

class AudioEngine;
class ControlWindow;
class LibraryItem;
class LibraryStore;
class LiveController;
class PlaylistSidebarView;
class SlideGridController;

// What the control window does with playlist entries: opens one (a song in
// the live controller, an audio file in the music player, any other media as
// the live background) and keeps the live controller's running order on the
// selected playlist's songs. Main thread.
namespace PlaylistOpening {

// The entry the song list's "플레이리스트에 추가" appends: a new id, the song's file and library title.
PlaylistStore::Item songEntry(const LibraryItem& song);

// How a song entry opens: the sidebar's open reads the file on a worker while
// the old song stays; the slide grid selects a slide of the song right after
// opening it, so it needs the song at once.
enum class SongOpening { inBackground, atOnce };

void open(const PlaylistStore::Item& item, LiveController& live, const LibraryStore& library, AudioEngine* music,
          SongOpening opening = SongOpening::inBackground);
// The selected playlist's songs whose files exist, in order.
QList<LiveController::RunningOrderEntry> runningOrderOf(const std::optional<PlaylistStore::Playlist>& playlist);
void syncRunningOrder(const PlaylistStore& store, LiveController& live);

// Lets the slide grid open the running order's other songs (at once) and
// bring the running order up to date after it did.
void connectGrid(SlideGridController& grid, const PlaylistStore& store, const LibraryStore& library,
                 LiveController& live);

// Builds the sidebar into the window's playlist pane, wired to the live
// controller, and keeps the running order following the store.
PlaylistSidebarView* install(ControlWindow& window, PlaylistStore& store, const LibraryStore& library,
                             LiveController& live, std::function<AudioEngine*()> music);

} // namespace PlaylistOpening
} // namespace vesperon
