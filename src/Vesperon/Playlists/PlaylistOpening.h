#pragma once

#include <LiveKit/RunningOrder.h>
#include <ServiceKit/PlaylistStore.h>

#include <functional>
#include <optional>

namespace vesperon {

class AudioEngine;
class ControlWindow;
class LibraryItem;
class LibraryStore;
class LiveController;
class PlaylistSidebarView;

// What the control window does with playlist entries: opens one (a song in
// the live controller, an audio file in the music player, any other media as
// the live background) and keeps the live controller's running order on the
// selected playlist's songs. Main thread.
namespace PlaylistOpening {

// The entry the song list's "플레이리스트에 추가" appends: a new id, the song's file and library title.
PlaylistStore::Item songEntry(const LibraryItem& song);

void open(const PlaylistStore::Item& item, LiveController& live, const LibraryStore& library, AudioEngine* music);
// The selected playlist's songs whose files exist, in order.
QList<RunningOrder::Entry> runningOrderOf(const std::optional<PlaylistStore::Playlist>& playlist);
void syncRunningOrder(const PlaylistStore& store, LiveController& live);

// Builds the sidebar into the window's playlist pane, wired to the live
// controller, and keeps the running order following the store.
PlaylistSidebarView* install(ControlWindow& window, PlaylistStore& store, const LibraryStore& library,
                             LiveController& live, std::function<AudioEngine*()> music);

} // namespace PlaylistOpening
} // namespace vesperon
