#pragma once

#include <QColor>
#include <QImage>

namespace vesperon {

// Soft shadows of drawn text: the alpha of a layer blurred with a close
// approximation of a Gaussian (three box blurs each way) and filled with the
// shadow's colour. Pure function, any thread.
namespace ShadowBlur {

// The shadow of `layer` (premultiplied ARGB): its alpha blurred with standard
// deviation `sigma` in the layer's pixels (none below half a pixel), coloured
// with `color` including its alpha. Computed `reduction` times smaller on each
// side (the size rounded up), for the caller to draw scaled back up: a soft
// shadow loses nothing by it. Whatever the blur spreads beyond the layer's
// edges is lost, so callers leave room around what they drew.
QImage shadowOf(const QImage& layer, double sigma, const QColor& color, int reduction = 1);

// The reduction that keeps a blur of that size smooth: 1 below 2 pixels, 2
// below 4, else 4.
int reductionFor(double sigma);

} // namespace ShadowBlur

} // namespace vesperon
