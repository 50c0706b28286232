#pragma once

#include <QImage>
#include <QUrl>

#include <optional>

namespace vesperon {

// Decoded still images shown as backgrounds by the output views and the phone
// remote. Keyed like the slide picture cache (path, modification time, size
// class); keeps at most 24 images, evicting the first stored first. Files that
// cannot be decoded are not remembered: the next request tries again. Only
// file URLs are read.
//
// Any thread; the lock is held only while the cache's collections change, never
// while a file is decoded.
namespace StillImageCache {

constexpr qsizetype capacity = 24;

// The size rounded up to a whole multiple of 512 pixels, at least 512.
QString sizeClass(double maxPixelSize);

// The picture upright, its longer side at most the size class; none when the
// file is missing, not a picture, too large or not a file URL.
std::optional<QImage> image(const QUrl& url, double maxPixelSize);

// Whether that picture is held decoded at that size class.
bool contains(const QUrl& url, double maxPixelSize);

// How many images the cache holds.
qsizetype count();

} // namespace StillImageCache

} // namespace vesperon
