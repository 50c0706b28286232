#pragma once

#include <SongKit/RVColor.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// A group kind offered for new groups: a name with its colour. Its identity
// (id) is the name.
struct GroupPreset {
    QString name;
    RVColor color;

    bool operator==(const GroupPreset&) const = default;
    const QString& id() const { return name; }

    // The eleven built-in kinds, in menu order.
    static const QList<GroupPreset>& standard();
    // The built-in "Group" (grey).
    static const GroupPreset& defaultPreset();
    // The built-in kind whose name matches after trimming spaces and tabs and
    // lower-casing; none otherwise.
    static std::optional<GroupPreset> matching(const QString& name);
};

size_t qHash(const GroupPreset& preset, size_t seed = 0) noexcept;

} // namespace vesperon
