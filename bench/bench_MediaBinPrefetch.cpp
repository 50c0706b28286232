// The media bin opening on 200 real clips: every cell asks for its thumbnail
// (each video frame grabbed through Qt Multimedia, two players at a time, on
// the grabber's own thread, the images landing on the GUI thread) while the sort by length reads every clip's
// duration through the media probe, one file at a time. What the operator
// feels is the GUI thread's longest stall meanwhile; a 1 ms timer on it
// records the gaps between its ticks until both are done. The two kinds of
// work also run alone (/1 durations, /2 thumbnails), to tell whose stall it is.
// Of the longest stall, the GUI thread's CPU time in it tells its own work
// from a wait (for a core or a lock), and its start tells when it came.
// Target: longest stall ≤ 16 ms. Clips are made at start with gst-launch-1.0
// (one VP8 clip per length, copied under 200 names, so each is read and
// grabbed as a file of its own).

#include "BenchMain.h"

#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <ServiceKit/MediaBin/MediaDurations.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace vesperon;

namespace {

constexpr int clipCount = 200;

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool makeClip(const QString& path, int frames)
{
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=smpte"),
               QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"),
               QStringLiteral("video/x-raw,width=640,height=360,framerate=30/1"), QStringLiteral("!"),
               QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"), QStringLiteral("webmmux"),
               QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=%1").arg(path)});
    return gst.waitForFinished(120'000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0 &&
           QFileInfo(path).size() > 0;
}

// 200 clips of one to four seconds; empty when GStreamer could not make them.
QList<MediaItem> makeClips(const QDir& dir)
{
    QStringList sources;
    for (int seconds = 1; seconds <= 4; ++seconds) {
        const QString path = dir.filePath(QStringLiteral("source %1.webm").arg(seconds));
        if (!makeClip(path, seconds * 30))
            return {};
        sources.append(path);
    }
    QList<MediaItem> clips;
    for (int i = 0; i < clipCount; ++i) {
        const QString path = dir.filePath(QStringLiteral("찬양 배경 %1.webm").arg(i));
        if (!QFile::copy(sources.at(i % sources.size()), path))
            return {};
        if (const std::optional<MediaItem> item = MediaItem::make(QUrl::fromLocalFile(path)))
            clips.append(*item);
    }
    return clips;
}

// range(0): what runs: both, the durations alone, the thumbnails alone.
enum class Work { both, durations, thumbnails };

void BM_PrefetchStall(benchmark::State& state)
{
    const Work work = Work(state.range(0));
    const bool readDurations = work != Work::thumbnails;
    const bool grabThumbnails = work != Work::durations;
    QTemporaryDir dir;
    const QList<MediaItem> clips = makeClips(QDir(dir.path()));
    if (clips.size() != clipCount) {
        state.SkipWithError("gst-launch-1.0 could not make the clips");
        return;
    }
    double longestMs = 0;
    std::vector<double> gapsMs;
    // Of the longest gap: how much of it the GUI thread spent running (its
    // own work) rather than waiting (for a core or a lock), and when it began.
    double longestCpuMs = 0;
    double longestAtS = 0;
    double seconds = 0;
    for (auto _ : state) {
        ThumbnailCache thumbnails(clipCount + 50);
        thumbnails.clear();
        MediaDurations durations;
        QSet<QString> stored;
        QObject::connect(&thumbnails, &ThumbnailCache::thumbnailStored,
                         [&stored](const QString& key) { stored.insert(key); });
        bool durationsDone = false;
        QEventLoop loop;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QElapsedTimer clock;
        qint64 lastTickNs = 0;
        qint64 lastCpuNs = threadCpuNs();
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            const double gapMs = double(now - lastTickNs) / 1e6;
            gapsMs.push_back(gapMs);
            if (gapMs > longestMs) {
                longestMs = gapMs;
                longestCpuMs = double(cpu - lastCpuNs) / 1e6;
                longestAtS = double(lastTickNs) / 1e9;
            }
            lastTickNs = now;
            lastCpuNs = cpu;
            if (((stored.size() == clipCount || !grabThumbnails) && durationsDone) || clock.elapsed() > 300'000)
                loop.quit();
        });
        clock.start();
        ticker.start();
        if (readDurations)
            durations.prefetch(clips, [&durationsDone] { durationsDone = true; });
        else
            durationsDone = true;
        if (grabThumbnails)
            for (const MediaItem& clip : clips)
                benchmark::DoNotOptimize(thumbnails.thumbnail(clip));
        // The first gap holds the asking itself, as a grid's first paint would.
        loop.exec();
        seconds += double(clock.nsecsElapsed()) / 1e9;
        if ((grabThumbnails && stored.size() != clipCount) || (readDurations && durations.known().size() != clipCount))
            state.SkipWithError("not every clip gave its thumbnail and duration");
    }
    std::sort(gapsMs.begin(), gapsMs.end());
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["longest_stall_cpu_ms"] = longestCpuMs;
    state.counters["longest_stall_at_s"] = longestAtS;
    state.counters["p99_gap_ms"] = gapsMs.empty() ? 0 : gapsMs[std::size_t(double(gapsMs.size() - 1) * 0.99)];
    state.counters["seconds_to_all"] = seconds / double(state.iterations());
}

} // namespace

BENCHMARK(BM_PrefetchStall)
    ->DenseRange(int(Work::both), int(Work::thumbnails))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

static const bool setUp = bench::use(bench::ApplicationKind::gui, {}, [] {
    QCoreApplication::setOrganizationName(QStringLiteral("VesperonBench"));
    QCoreApplication::setApplicationName(QStringLiteral("MediaBinPrefetch"));
});
