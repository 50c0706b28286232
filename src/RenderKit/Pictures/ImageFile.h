#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

// Reading picture files for the decoded-image caches: cache keys that change
// when the file changes, and decoding with a size bound. Any thread; decoding
// blocks on the file.
namespace ImageFile {

// The local path of a file URL; empty for any other URL (web addresses are
// never read).
QString localPath(const QUrl& url);

// The file's modification time in seconds since 1970; 0 when it cannot be read.
double modificationTime(const QString& path);

// The key of a decoded picture: path, modification time in its shortest
// decimal form (always with a fraction, "0.0" for none) and size class, joined
// by vertical bars.
QString cacheKey(const QString& path, const QString& sizeClass);

// The first image of the file, upright as its orientation metadata says, its
// longer side scaled down to at most `maxPixelSize` (never up); at full size
// without a bound. None when the file is missing, unreadable, not a picture or
// beyond the program's picture limit (PictureLimits), which is then reported. Premultiplied ARGB, or RGB32 when opaque:
// ready to draw.
std::optional<QImage> decode(const QString& path, std::optional<int> maxPixelSize);

} // namespace ImageFile

} // namespace vesperon
