/*
 * Computes the uniform scale and centring shift from document to output, then applies them to
 * rectangles or hands them to a painter.
 */
#include "SlideTransform.h"

#include <algorithm>

namespace vesperon {

SlideTransform SlideTransform::make(const QSizeF& documentSize, const QSizeF& outputSize, double inset)
{
    const double w = documentSize.width();
    const double h = documentSize.height();
    // Written as a negation so that a NaN side also gives the identity mapping.
    if (!(w > 0 && h > 0))
        return SlideTransform{};
    const double width = outputSize.width();
    const double height = outputSize.height();
    // Both sides together: 1920 by 1080 into 1000 by 1000 with inset 0.1 gives margin 200, scale
    // 800 / 1920, offsets 100 and 275.
    const double margin = std::min(width, height) * inset * 2;
    const double availableWidth = std::max(width - margin, 1.0);
    const double availableHeight = std::max(height - margin, 1.0);
    SlideTransform fit;
    fit.scale = std::min(availableWidth / w, availableHeight / h);
    fit.offsetX = (width - w * fit.scale) * 0.5;
    fit.offsetY = (height - h * fit.scale) * 0.5;
    return fit;
}

QRectF SlideTransform::apply(const QRectF& rect) const
{
    return QRectF(rect.x() * scale + offsetX, rect.y() * scale + offsetY, rect.width() * scale, rect.height() * scale);
}

QTransform SlideTransform::transform() const
{
    return QTransform(scale, 0, 0, scale, offsetX, offsetY);
}

} // namespace vesperon
