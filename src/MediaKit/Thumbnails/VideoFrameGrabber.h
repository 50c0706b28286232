#pragma once

#include <QFuture>
#include <QImage>
#include <QUrl>

namespace vesperon {

// Takes one still frame of a video through Qt Multimedia, for thumbnails: at
// 1 s into videos longer than 2 s, else at half their length, else at the
// start; any frame within a second of that time will do. The future finishes
// with the frame scaled to fit within maxSide × maxSide, or a null image when
// the video cannot be opened, gives no frame within ten seconds, or the
// program ends first.
//
// Threads: call grab() from the GUI thread; it never blocks. Every player lives
// on one grab thread of the program's own, so the player's blocking state
// changes never stall the caller; the future finishes on that thread, and
// callers take the image back through their event loop (whenFinished). The
// grab thread ends, waited for at most a few seconds, when the application
// object goes.
namespace VideoFrameGrabber {

QFuture<QImage> grab(const QUrl& url, int maxSide);

// Makes Qt Multimedia's device layer, which every player needs, on the calling
// thread, once per process; later calls return at once. The first grab would
// make it otherwise, in the middle of a grid's first paint: it connects to the
// sound server and takes 10 ms and more, up to 100 ms and more where no server
// answers. Also starts the grab thread, which a first grab would otherwise
// start on its caller's thread (see ProcessPools::Options::threadsUpFront).
// GUI thread; blocks that long the first time.
void prepare();

// Where the frame is taken, in milliseconds, for a video of the given length
// (zero or less: unknown).
qint64 frameTimeMs(qint64 durationMs);

} // namespace VideoFrameGrabber
} // namespace vesperon
