#pragma once

#include <QSize>
#include <QString>

namespace vesperon {

// The one bound on the memory a decoded picture may take, for every place
// that reads picture files: the slide and still caches, thumbnails, the logo.
// Qt's image readers carry a bound of their own (128 MB by default) that would
// otherwise refuse, with nothing said, a picture the program accepts; it is
// set from this one. Any thread.
namespace PictureLimits {

// Decoded pictures larger than this (four bytes a pixel) are refused outright,
// whatever size they are asked at, so a hostile or broken file cannot exhaust
// memory.
inline constexpr qint64 allocationLimitBytes = 512LL * 1024 * 1024;

// Sets Qt's reader limit to the program's. Done once a process, at start-up
// and again by every reader before it decodes (idempotent, cheap); any thread.
void applyToQt();

// Whether a picture of that size decoded at four bytes a pixel stays within
// the limit. An empty or invalid size does not fit.
bool fits(QSize pixels);

// Says that a picture was refused for its size: a log line naming the file
// every time, and once a run the operator's notice (FailureNotices). Any thread.
void reportRefusal(const QString& path, QSize pixels);

} // namespace PictureLimits
} // namespace vesperon
