#pragma once

#include <Platform/Core/EnumTable.h>
#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <RenderKit/Stage/StageLayout.h>

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vesperon {

// Which output a display carries. Stored and coded by its raw word.
enum class OutputRole { audience, stage, broadcast };

namespace OutputRoles {
// The stored words "audience", "stage", "broadcast".
inline constexpr auto table = makeEnumTable<OutputRole>({
    {OutputRole::audience, "audience", "회중 화면"},
    {OutputRole::stage, "stage", "스테이지 모니터"},
    {OutputRole::broadcast, "broadcast", "방송"},
});
// The picker's Korean text.
QString label(OutputRole role);
} // namespace OutputRoles

// What one display should show. At most one exists per display: a new one for
// the same display replaces the old. Of `theme` only the audience role makes
// use, of `broadcastStyle` only the broadcast role, of the stage layouts only
// the stage role. Plain value, any thread.
struct OutputConfiguration {
    quint32 displayID = 0;
    SlideTheme theme = SlideTheme::sanctuary();
    // A disabled configuration keeps no window.
    bool isEnabled = true;
    OutputRole role = OutputRole::audience;
    // The look of a broadcast display; only the broadcast role uses it.
    BroadcastStyle broadcastStyle;
    // What a stage display shows, and what it shows instead while a picture
    // is on air (none: the same layout). The live controller's roles fill
    // them for a stage display; empty elsewhere.
    StageLayout stageLayout;
    std::optional<StageLayout> stagePictureLayout;

    bool operator==(const OutputConfiguration&) const = default;
};

// One connected display as the display menus list it.
struct AvailableScreen {
    quint32 id = 0;
    QString name;
    // Device-independent pixels.
    QSizeF size;

    bool operator==(const AvailableScreen&) const = default;
};

} // namespace vesperon
