#pragma once

#include <QThread>
#include <QThreadPool>

#include <chrono>

namespace vesperon {

// Thread pools that serve the whole program (song reads, thumbnails, media
// probes, frame conversion, the remote's pictures).
//
// Guarantees:
// - A pool is never destroyed, so a job stuck in the kernel (a network disk
//   that stopped answering) cannot hold the process open.
// - When the application object goes, every pool is drained: jobs not yet
//   started are dropped, and running ones are waited for, each pool for at
//   most its endingWait. No job of ours still runs while the program's
//   statics (font and glyph caches, loggers) are being destroyed, which would
//   crash a quit that otherwise went well.
//
// make() and drain() may be called from any thread; drain() blocks.
namespace ProcessPools {

struct Options {
    const char* name = "";
    int maxThreads = 1;
    QThread::Priority priority = QThread::InheritPriority;
    // How long an idle thread stays; -1 keeps it for good.
    int expiryMs = 30000;
    // Every thread made by make(), on its caller's thread, and kept for good
    // (expiryMs is then ignored), so that no later job makes one on its
    // caller's thread. Starting a thread waits for any library the process is
    // loading meanwhile (the dynamic loader holds its TLS lock while it maps
    // and relocates one, and every new thread takes it): FFmpeg's, mapped by
    // the first media probe, take about 50 ms, which a GUI thread handing out
    // a burst of jobs would wait.
    bool threadsUpFront = false;
    std::chrono::milliseconds endingWait{5000};
};

// The pool for the program's one-off jobs: scans, file reads and writes,
// checks, copies. Never Qt's global pool: Qt's raster painter splits a large
// fill into jobs on the global pool and waits for them, so a long job of ours
// there would hold up painting on the GUI thread for as long as it runs.
QThreadPool& background();

// A new pool, registered for the drain at the end. Call once per pool and
// keep the reference (a function-local static).
QThreadPool& make(const Options& options);

// Drops every queued job and waits for the running ones, each pool for at
// most its endingWait. Runs by itself when the QCoreApplication goes; the
// pools stay usable afterwards.
void drain();

} // namespace ProcessPools

} // namespace vesperon
