#pragma once

#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Model/SongTypes.h>

#include <QString>

namespace vesperon {

// A filled rectangle on a slide. Shared object: found by identity.
class Shape {
public:
    Shape(QString uuid, RVRect3D frame, RVColor fillColor, double opacity)
        : uuid(std::move(uuid)), frame(frame), fillColor(fillColor), opacity(opacity)
    {
    }

    QString uuid;
    RVRect3D frame;
    RVColor fillColor;
    double opacity = 1;

    // Every field, uuid included.
    bool operator==(const Shape&) const = default;
};

} // namespace vesperon
