#pragma once

#include <SongKit/Values/MediaCue.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// The four shelves of the media folder, in shelf order. Each is a folder
// directly inside the media root whose name is also its label.
// Known to the rest of the system as MediaLibrary::Shelf.
enum class MediaShelf { background, video, image, audio };

namespace MediaShelves {
// The label is the folder's name.
inline constexpr auto table = makeEnumTable<MediaShelf>({
    {MediaShelf::background, "background", "배경"},
    {MediaShelf::video, "video", "영상"},
    {MediaShelf::image, "image", "이미지"},
    {MediaShelf::audio, "audio", "음악"},
});
const QList<MediaShelf>& allCases();
// "배경", "영상", "이미지", "음악".
QString folderName(MediaShelf shelf);
QString label(MediaShelf shelf);
bool accepts(MediaShelf shelf, MediaCue::Kind kind);
// Videos go to the background shelf, pictures to images, sound to music.
MediaShelf defaultFor(MediaCue::Kind kind);
// The requested shelf when it takes this kind, else the kind's default.
MediaShelf choose(std::optional<MediaShelf> requested, MediaCue::Kind kind);
} // namespace MediaShelves

} // namespace vesperon
