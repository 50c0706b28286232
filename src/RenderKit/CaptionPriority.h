#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// Which text the caption-only outputs show when both a slide and a live caption have one.
enum class CaptionPriority { slide, caption };

namespace CaptionPriorities {
const QList<CaptionPriority>& allCases();
QString toString(CaptionPriority priority);
std::optional<CaptionPriority> fromString(const QString& raw);
QString label(CaptionPriority priority);
} // namespace CaptionPriorities

} // namespace vesperon
