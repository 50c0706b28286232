#pragma once

#include <SongKit/Values/RVColor.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

class JsonReader;
class JsonWriter;

// A group kind offered for new groups: a name with its colour. Its identity
// (id) is the name. A plain value; the built-in tables are constant and may be
// read from any thread.
struct GroupPreset {
    QString name;
    RVColor color;

    // Names compare canonically, so a name stored decomposed equals the same
    // name composed; colours compare component by component.
    bool operator==(const GroupPreset& other) const;
    const QString& id() const { return name; }

    // The eleven built-in kinds, in menu order.
    static const QList<GroupPreset>& standard();
    // The built-in "Group" (grey).
    static const GroupPreset& defaultPreset();
    // The built-in kind whose name matches after trimming spaces and tabs and
    // lower-casing; none otherwise.
    static std::optional<GroupPreset> matching(const QString& name);

    // The stored form in the group-kinds file: {"color": {"alpha", "blue",
    // "green", "red"}, "name": …}. Components are written unchanged; one that
    // JSON cannot hold (NaN, infinity) throws JsonWriter::NonFiniteNumber.
    void write(JsonWriter& out) const;
    // Throws JsonReader::Failure when "name" is missing or not a string, or
    // "color" is missing, not an object, or lacks one of its four numbers.
    // Other keys are ignored.
    static GroupPreset read(const JsonReader& in);
};

size_t qHash(const GroupPreset& preset, size_t seed = 0) noexcept;

} // namespace vesperon
