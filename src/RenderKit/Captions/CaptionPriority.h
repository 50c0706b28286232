#pragma once

#include <Platform/Core/EnumTable.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// Which text the caption-only outputs show when both a slide and a live caption have one.
enum class CaptionPriority { slide, caption };

namespace CaptionPriorities {
inline constexpr auto table = makeEnumTable<CaptionPriority>({
    {CaptionPriority::slide, "slide", "슬라이드 우선"},
    {CaptionPriority::caption, "caption", "설교 자막 우선"},
});
const QList<CaptionPriority>& allCases();
QString label(CaptionPriority priority);
} // namespace CaptionPriorities

} // namespace vesperon
