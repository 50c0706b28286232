#pragma once

#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/SlideResolution.h>

#include <QSizeF>

#include <optional>

namespace vesperon {

// How a slide layout moves to another slide size, the same for the song model
// and for ProPresenter 6 documents: the height ratio scales every text box and
// its text, the scaled layout is centred across the new width, and a box that
// spanned the old width spans the new one. Plain value; any thread.
struct SlideResize {
    // The height ratio, new over old.
    double scale = 1;
    // Where the scaled layout's left edge lands on the new width.
    double offsetX = 0;
    double oldWidth = 0;
    QSizeF newSize;

    // None, so that nothing is changed, when the stored size is not a positive
    // finite size (scaling by it would collapse or blow up every box), when the
    // target has no area, or when the target is the stored size (compared with
    // the stored size's whole pixels).
    static std::optional<SlideResize> between(const QSizeF& stored, const SlideResolution& target);

    // A text box's frame on the new slide; its depth stays.
    RVRect3D frame(const RVRect3D& frame) const;
};

} // namespace vesperon
