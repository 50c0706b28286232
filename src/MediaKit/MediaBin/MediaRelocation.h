#pragma once

#include <QHash>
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

// Re-keys a store's entries by path; true when any key moved.
template <typename Entry> bool rekey(QHash<QString, Entry>& entries, const MediaRelocation& relocation)
{
    QHash<QString, Entry> relocated;
    bool changed = false;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const std::optional<QString> moved = relocation(it.key());
        changed |= moved.has_value();
        relocated.insert(moved.value_or(it.key()), it.value());
    }
    if (changed)
        entries = std::move(relocated);
    return changed;
}
} // namespace MediaRelocations

} // namespace vesperon
