#pragma once

#include <SongKit/Values/RVColor.h>

#include <QSizeF>

namespace vesperon {

// A text shadow: blur radius, colour (alpha included) and displacement.
struct RVShadow {
    double radius = 0;
    RVColor color;
    QSizeF offset;

    bool operator==(const RVShadow& other) const
    {
        return radius == other.radius && color == other.color && offset.width() == other.offset.width() &&
               offset.height() == other.offset.height();
    }

    // Radius 5, opaque black, offset (2, -2): what switching a shadow on gives.
    static const RVShadow standard;
};

} // namespace vesperon
