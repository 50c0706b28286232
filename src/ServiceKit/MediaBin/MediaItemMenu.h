#pragma once

#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/MediaBin/MediaShelf.h>
#include <SongKit/Values/MediaCue.h>

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesperon {

// The context menu of one media item of the bin, as data: the view turns it
// into a QMenu and hands the chosen entry back to MediaBinState::perform.
// Pure; any thread.
struct MediaItemMenuEntry {
    enum class Kind { action, heading, separator, submenu };
    enum class Action {
        none,
        setBackground,
        moveToShelf,
        showHoldingLastFrame,
        showThenBlack,
        showLooping,
        playNow,
        enqueue,
        addToPlaylist,
        removeFromPlaylist,
        reveal,
    };

    Kind kind = Kind::action;
    QString label;
    Action action = Action::none;
    bool enabled = true;
    std::optional<MediaShelf> shelf;
    std::optional<QUuid> playlist;
    QList<MediaItemMenuEntry> children;

    bool operator==(const MediaItemMenuEntry&) const = default;
};

namespace MediaItemMenu {

// `shelf`: the shelf the file lies on, none outside the store. A file outside
// the store cannot be moved, so its shelf entries are all disabled rather than
// offering moves that would do nothing.
QList<MediaItemMenuEntry> entries(const MediaItem& item, std::optional<MediaShelf> shelf, bool isInStore,
                                  const QList<MediaPlaylists::Playlist>& playlists, bool playlistSelected);

// The entries in one line each, for tables: "배경으로 지정", "옮기기[배경,-영상]"
// (a leading '-' marks a disabled entry), "#단독 송출" (heading), "---".
QStringList outline(const QList<MediaItemMenuEntry>& entries);

} // namespace MediaItemMenu
} // namespace vesperon
