#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vesperon {

// The playing time of video files, remembered for the life of the process so
// that the audience view can decide at once, on the main thread, whether a
// looping background is long enough for a seamless loop. Callers warm it
// ahead of need. Entries are keyed by path and modification time, so a file
// changed on disk is read again; only positive finite durations are kept.
// One process-wide cache; every operation may be called from any thread.
namespace LoopDurations {

// How a duration is read from a file: seconds, or nothing. Any thread.
using Reader = std::function<std::optional<double>(const QUrl& url)>;

// Reads the given files' durations on the media probe's pool, skipping those
// already known, in order. Returns at once; an empty list queues nothing.
QFuture<void> prewarm(const QList<QUrl>& urls);
// The remembered duration, else read from the file now on the calling thread.
// Blocks while it reads: not for the main thread.
std::optional<double> duration(const QUrl& url);
// The remembered duration, without opening the file: what the main thread
// asks. A file not yet known is read on the probe's pool for a later call
// (as prewarm does) and answers none now.
std::optional<double> known(const QUrl& url);

// "path|mtime": the modification time in seconds since 1970, written in the
// shortest form that reads back to the same number; 0 when it cannot be read.
QString cacheKey(const QUrl& url);

// The one place the cache reaches the media probe. Tests count reads through it.
Reader defaultReader();
void setReader(Reader reader);

} // namespace LoopDurations
} // namespace vesperon
