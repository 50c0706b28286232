#pragma once

#include <QColor>

#include <cstddef>

namespace vesperon {

class JsonReader;
class JsonWriter;

// A colour as four sRGB components, nominally 0 to 1 and never clamped.
struct RVColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    bool operator==(const RVColor&) const = default;

    static const RVColor clear; // (0, 0, 0, 0)
    static const RVColor black; // (0, 0, 0, 1)

    // The platform colour with the same four components.
    QColor qColor() const;
    // The sRGB components of a platform colour; opaque black when it has no sRGB form.
    static RVColor fromQColor(const QColor& color);

    // The one stored form of a colour in every JSON file (songs, text
    // templates, group kinds): {"alpha", "blue", "green", "red"}, four numbers
    // written unchanged. JSON has no NaN or infinity, so a colour with such a
    // component cannot be stored: writing it throws JsonWriter::NonFiniteNumber
    // before anything reaches a file, and reading never yields one.
    void write(JsonWriter& out) const;
    // Throws JsonReader::Failure when a component is missing or not a number.
    static RVColor read(const JsonReader& in);
};

size_t qHash(const RVColor& color, size_t seed = 0) noexcept;

} // namespace vesperon
