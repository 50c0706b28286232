#pragma once

#include <SongKit/Values/MediaFacts.h>
#include <SongKit/Values/MediaProber.h>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vesperon {

// The program's one reader of media headers: pixel size, format or codec,
// duration, frame rate and rotation, read without playing the file and
// without an event loop. Pictures are read with Qt's image reader, everything
// else with FFmpeg's libavformat, which reads only the regular file it was
// given, only in the container formats the program plays, and for at most
// timeLimit: a playlist, a FIFO or a file that takes longer reads as
// unreadable. FFmpeg's logging is left as the process has it. FFmpeg sits in a
// module loaded on the first probe of a video or audio file
// (ContainerProbeModule); when it cannot be loaded, such files read as
// unreadable and the log says why, once.
//
// Any thread; every call opens the file anew and blocks while reading it (for
// at most about timeLimit), so work in the background goes through run(),
// which keeps it on the probe's own pool.
namespace MediaProbe {

// How long one probe may read a file before it gives up.
inline constexpr std::chrono::milliseconds timeLimit{5000};

// The threads that read media files in the background: the probe's own, never
// Qt's global pool, which drawing waits on, and never the main thread. Made on
// first use, for the life of the process; at quit the program waits for it at
// most timeLimit. Its threads give way to the GUI thread (ThreadPriority):
// give it work only through run().
QThreadPool* pool();

// Readies the calling thread of pool() for probes, once per thread: maps the
// reader of video and audio containers (FFmpeg) unless the process has, then
// lets the thread give way to the GUI thread (ThreadPriority). Mapping holds
// the dynamic loader's lock, which the GUI thread may want too: it is done
// before the thread gives way, never by a lowered thread that other work
// keeps off the cores meanwhile. For run(); blocks while the libraries load.
void prepareWorkerThread();

// Runs work (which typically probes) on pool(), below the GUI thread's
// priority: a read of many files at once must not keep the GUI thread waiting
// for a core. The future is not tied to the pool's queue, so waiting on it
// never pulls the work onto the waiting thread as QtConcurrent's futures do;
// it is meant for whenFinished (FutureHandoff.h).
template <typename Work> QFuture<std::invoke_result_t<Work>> run(Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool()->start([promise, work = std::move(work)]() mutable {
        prepareWorkerThread();
        if constexpr (std::is_void_v<Result>)
            work();
        else
            promise->addResult(work());
        promise->finish();
    });
    return future;
}

// Chooses the reader by the lower-cased extension: picture extensions of
// MediaCue go to the image reader, all others to libavformat. Empty facts for
// a missing, unreadable or non-local file.
MediaFacts probe(const QUrl& url);

// Whether the file is one the program may play: a local regular file that
// holds a picture Qt reads, or a container of a format the program plays (the
// same verdict as probe()'s). False for what probe() refuses, however the file
// is named: a playlist, a stream description, a FIFO, a missing file.
bool accepts(const QUrl& url);

// The playing time in seconds when finite and greater than 0; none for
// pictures (the file is not opened), missing, damaged and empty files.
// Reads no more of the file than the duration needs.
std::optional<double> duration(const QUrl& url);

// This probe as the song layer's prober.
std::shared_ptr<const MediaProber> prober();

// Installs this probe as the prober the song layer asks (MediaProbing).
void install();

} // namespace MediaProbe
} // namespace vesperon
