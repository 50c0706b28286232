#pragma once

#include <Platform/EnumTable.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// What the caption shows while translating: the Korean lines only, the last
// Korean line over the translation, or the translation only. Stored by its word.
enum class CaptionDisplay { korean, both, translationOnly };

namespace CaptionDisplays {
inline constexpr auto table = makeEnumTable<CaptionDisplay>({
    {CaptionDisplay::korean, "korean", "한국어만"},
    {CaptionDisplay::both, "both", "한국어 + 번역"},
    {CaptionDisplay::translationOnly, "translationOnly", "번역만"},
});
inline QList<CaptionDisplay> allCases()
{
    return table.values();
}
inline QString toString(CaptionDisplay display)
{
    return table.word(display);
}
inline std::optional<CaptionDisplay> fromString(const QString& raw)
{
    return table.fromWord(raw);
}
inline QString label(CaptionDisplay display)
{
    return table.label(display);
}
} // namespace CaptionDisplays

} // namespace vesperon
