#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// Where a stored media path points after the media folder moved: the new
// path for a file that now lives under the new folder and no longer under
// the old one, none for everything else (files that stayed behind keep
// working where they are). Asks the file system; main thread or any.
using MediaRelocation = std::function<std::optional<QString>(const QString& path)>;

namespace MediaRelocations {
MediaRelocation afterMove(const QString& oldRoot, const QString& newRoot);
} // namespace MediaRelocations

} // namespace vesperon
