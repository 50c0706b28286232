#pragma once

#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace vesperon {

// How a slide document fits an output of another size and shape: one uniform
// scale, then a shift that centres the scaled document, with a margin kept
// clear on every side. Plain value, any thread.
struct SlideTransform {
    double scale = 1;
    double offsetX = 0;
    double offsetY = 0;

    bool operator==(const SlideTransform&) const = default;

    // The fit of a document into an output with `inset` (a fraction of the
    // output's shorter side) kept clear on each side. A document without area
    // maps one to one.
    static SlideTransform make(const QSizeF& documentSize, const QSizeF& outputSize, double inset);

    // A rectangle in document coordinates in output coordinates.
    QRectF apply(const QRectF& rect) const;

    // The same mapping as a painter transform.
    QTransform transform() const;
};

} // namespace vesperon
