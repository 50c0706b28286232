#include "SlideResize.h"

#include <cmath>

namespace vesperon {

std::optional<SlideResize> SlideResize::between(const QSizeF& stored, const SlideResolution& target)
{
    const double w = stored.width();
    const double h = stored.height();
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    // A target without area would collapse every box to nothing.
    if (target.width <= 0 || target.height <= 0)
        return std::nullopt;
    if (std::trunc(w) == target.width && std::trunc(h) == target.height)
        return std::nullopt;
    const double scale = target.height / h;
    return SlideResize{scale, (target.width - w * scale) / 2, w, target.size()};
}

RVRect3D SlideResize::frame(const RVRect3D& frame) const
{
    RVRect3D moved{offsetX + scale * frame.x, scale * frame.y, frame.z, scale * frame.width, scale * frame.height};
    // A box that spanned the old width (within a point at the left, two in
    // width) spans the new one rather than keeping the side bands.
    if (moved.x <= offsetX + 1 && moved.width >= oldWidth * scale - 2) {
        moved.x = 0;
        moved.width = newSize.width();
    }
    return moved;
}

} // namespace vesperon
