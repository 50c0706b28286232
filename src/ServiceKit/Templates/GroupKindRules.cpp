/*
 * Picks a name and colour for a new group kind by trying candidates in order against the existing
 * presets, and judges from luminance whether a swatch needs an outline.
 */
#include "GroupKindRules.h"

#include <SongKit/Model/GroupPalette.h>

#include <algorithm>

namespace vesperon::GroupKindRules {

QString newName(const QList<GroupPreset>& presets)
{
    const QString base = QStringLiteral("새 그룹");
    const auto taken = [&presets](const QString& candidate) {
        return std::any_of(presets.begin(), presets.end(),
                           [&](const GroupPreset& p) { return p.name.toLower() == candidate.toLower(); });
    };
    QString candidate = base;
    // With the plain name and number 2 taken, n stops at 3.
    for (int n = 2; taken(candidate); ++n)
        candidate = base + QLatin1Char(' ') + QString::number(n);
    return candidate;
}

RVColor newColor(const QList<GroupPreset>& presets)
{
    const QList<GroupPalette::Swatch>& swatches = GroupPalette::swatches();
    for (const GroupPalette::Swatch& swatch : swatches)
        if (std::none_of(presets.begin(), presets.end(), [&](const GroupPreset& p) { return p.color == swatch.color; }))
            return swatch.color;
    // With every colour in use the first one repeats; the palette must not be empty.
    return swatches.first().color;
}

double outlineOpacity(const RVColor& color)
{
    // For channels from 0 to 1, pure blue gives 0.0722 and is outlined, while pure red gives
    // 0.2126 and is not.
    const double luminance = 0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue;
    return luminance < 0.08 || luminance > 0.75 ? 0.6 : 0.0;
}

} // namespace vesperon::GroupKindRules
