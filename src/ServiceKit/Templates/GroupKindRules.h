#pragma once

#include <SongKit/Model/GroupPreset.h>

#include <QList>
#include <QString>

namespace vesperon {

// The choices of the group kinds tab that need no widget: the name and
// colour a new kind gets, and when a swatch needs an outline to be seen.
// Pure functions; any thread.
namespace GroupKindRules {

// "새 그룹", else "새 그룹 2", "새 그룹 3", … : the first that no kind has,
// ignoring letter case.
QString newName(const QList<GroupPreset>& presets);
// The first palette colour no kind has, else the palette's first.
RVColor newColor(const QList<GroupPreset>& presets);
// A swatch too dark or too light to stand out gets a faint outline: its
// opacity, 0.6 below luminance 0.08 or above 0.75, else 0.
double outlineOpacity(const RVColor& color);

} // namespace GroupKindRules
} // namespace vesperon
