#pragma once

#include <SongKit/RVColor.h>
#include <SongKit/RVRect3D.h>
#include <SongKit/SongTypes.h>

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
};

} // namespace vesperon
