#pragma once

#include <Platform/Desktop/PictureLimits.h>

#include <QImage>
#include <QString>

namespace vesperon {

// Small previews of still pictures, decoded at reduced size where the format
// allows it, turned upright by their orientation tag, and refused when the
// picture is so large that decoding it would take an unreasonable amount of
// memory. Any thread; blocks.
namespace PictureThumbnailer {

// The most pixels a picture may have when its format cannot decode at reduced
// size (the program's one picture limit, four bytes a pixel), and when it can.
inline constexpr qint64 kMaxFullDecodePixels = PictureLimits::allocationLimitBytes / 4;
inline constexpr qint64 kMaxScaledDecodePixels = qint64(400) * 1000 * 1000;

// The picture scaled to fit within maxSide × maxSide, aspect kept, never
// enlarged; a null image when it cannot be read or is over the limits.
QImage make(const QString& path, int maxSide);

} // namespace PictureThumbnailer
} // namespace vesperon
