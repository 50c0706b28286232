// Reading a video's headers as the slide layer and the media bin do: the full
// probe (size, codec, duration, frame rate, rotation) and the duration alone,
// of a five-second 720p WebM clip made at start-up with GStreamer.

#include "BenchMain.h"

#include <MediaKit/Probe/MediaProbe.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

using namespace vesperon;

namespace {

// The clip, made once for every benchmark; an empty URL when GStreamer could not make it.
const QUrl& clip()
{
    static QTemporaryDir dir;
    static const QUrl url = [] {
        const QString path = dir.path() + "/clip.webm";
        const int status =
            QProcess::execute("gst-launch-1.0", {"-q", "videotestsrc", "num-buffers=150", "!",
                                                 "video/x-raw,width=1280,height=720,framerate=30/1", "!", "vp8enc",
                                                 "deadline=1", "!", "webmmux", "!", "filesink", "location=" + path});
        return status == 0 ? QUrl::fromLocalFile(path) : QUrl();
    }();
    return url;
}

void BM_ProbeVideo(benchmark::State& state)
{
    const QUrl& url = clip();
    for (auto _ : state) {
        const MediaFacts facts = MediaProbe::probe(url);
        if (!facts.pixelSize || !facts.durationSeconds)
            state.SkipWithError("clip not read");
        benchmark::DoNotOptimize(facts.frameRate);
    }
}
BENCHMARK(BM_ProbeVideo)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_VideoDuration(benchmark::State& state)
{
    const QUrl& url = clip();
    for (auto _ : state) {
        const std::optional<double> seconds = MediaProbe::duration(url);
        if (!seconds)
            state.SkipWithError("clip not read");
        benchmark::DoNotOptimize(seconds);
    }
}
BENCHMARK(BM_VideoDuration)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::core);
