#pragma once

#include <QRectF>

namespace vesperon {

// The frame of a slide element. z is the third coordinate of ProPresenter 6
// position strings; the native song file does not keep it.
struct RVRect3D {
    double x = 0;
    double y = 0;
    double z = 0;
    double width = 0;
    double height = 0;

    bool operator==(const RVRect3D&) const = default;

    QRectF rect() const { return QRectF(x, y, width, height); }
};

} // namespace vesperon
