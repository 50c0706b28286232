#pragma once

#include <QColor>

#include <cstddef>

namespace vesperon {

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
};

size_t qHash(const RVColor& color, size_t seed = 0) noexcept;

} // namespace vesperon
