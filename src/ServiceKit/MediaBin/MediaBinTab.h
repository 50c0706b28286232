#pragma once

#include <MediaKit/MediaBin/MediaShelf.h>
#include <Platform/Core/EnumTable.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// The four tabs of the media bin, each standing for the shelf in the same
// position: what a tab lists, where an import from it lands, and which tab
// follows an import. Pure; any thread.
enum class MediaBinTab { background, video, image, audio };

namespace MediaBinTabs {
inline constexpr auto table = makeEnumTable<MediaBinTab>({
    {MediaBinTab::background, "background", "배경"},
    {MediaBinTab::video, "video", "영상"},
    {MediaBinTab::image, "image", "이미지"},
    {MediaBinTab::audio, "audio", "음악"},
});
QString label(MediaBinTab tab);
MediaShelf shelf(MediaBinTab tab);
MediaBinTab tab(MediaShelf shelf);
} // namespace MediaBinTabs

} // namespace vesperon
