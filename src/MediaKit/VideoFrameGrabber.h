#pragma once

#include <QFuture>
#include <QImage>
#include <QUrl>

namespace vesperon {

// Takes one still frame of a video through Qt Multimedia, for thumbnails: at
// 1 s into videos longer than 2 s, else at half their length, else at the
// start; any frame within a second of that time will do. The player lives on
// the calling thread, which must run an event loop; the future finishes there
// with the frame scaled to fit within maxSide × maxSide, or a null image when
// the video cannot be opened or gives no frame within ten seconds.
namespace VideoFrameGrabber {

QFuture<QImage> grab(const QUrl& url, int maxSide);

// Where the frame is taken, in milliseconds, for a video of the given length
// (zero or less: unknown).
qint64 frameTimeMs(qint64 durationMs);

} // namespace VideoFrameGrabber
} // namespace vesperon
