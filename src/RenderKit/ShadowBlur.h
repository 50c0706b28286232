#pragma once

#include <QColor>
#include <QImage>

namespace vesperon {

// Soft shadows of drawn text: the alpha of a layer blurred with a close
// approximation of a Gaussian (three box blurs each way) and filled with the
// shadow's colour. Pure function, any thread.
namespace ShadowBlur {

// The shadow of `layer` (premultiplied ARGB): same size, its alpha blurred with
// standard deviation `sigma` in pixels (none below half a pixel), coloured with
// `color` including its alpha. Whatever the blur spreads beyond the layer's
// edges is lost, so callers leave room around what they drew.
QImage shadowOf(const QImage& layer, double sigma, const QColor& color);

} // namespace ShadowBlur

} // namespace vesperon
