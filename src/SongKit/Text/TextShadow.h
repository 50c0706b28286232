#pragma once

#include <SongKit/Values/RVColor.h>

#include <QSizeF>

namespace vesperon {

// The shadow attribute of attributed text: blur radius, colour and offset in
// points, as the platform's text shadow keeps them. (A text box's own shadow is
// an RVShadow; the two differ in how radius and offset are counted.)
struct TextShadow {
    double blurRadius = 0;
    RVColor color{0, 0, 0, 1.0 / 3.0};
    QSizeF offset;

    bool operator==(const TextShadow& other) const
    {
        return blurRadius == other.blurRadius && color == other.color && offset.width() == other.offset.width() &&
               offset.height() == other.offset.height();
    }
};

} // namespace vesperon
