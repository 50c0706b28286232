// From a live controller command to the audience output's next composed
// frame: the slide goes live, the output window controller fans the state out,
// the Qt Quick audience view draws the slide at 1920x1080 and the window
// composes a frame with it. Reports the median and the 99th percentile over
// the iterations of a run (target: the 99th percentile within one 60 Hz frame,
// 16.7 ms). Runs on the offscreen platform with Qt Quick's software renderer,
// so it measures the program's own work and the CPU composition.
#include "OutputBenchFixtures.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <OutputKit/Outputs/SlideOutputViewAdapter.h>
#include <Platform/Desktop/DisplaySleepBlocker.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace vesperon;

namespace {

using bench::NoSleepBlocker;
using bench::percentile;
using bench::songOfLyrics;

void BM_CommandToAudienceFrame1080(benchmark::State& run)
{
    CursorConcealer concealer(nullptr, [](const QList<std::uint32_t>&) {});
    MainThreadWatchdog watchdog([&concealer] { return concealer.emergencyShowAll(); });
    auto owned = std::make_unique<OutputWindowController>(std::make_unique<ScreenDisplays>(),
                                                          std::make_unique<QuickOutputViewFactory>(),
                                                          std::make_unique<NoSleepBlocker>(), watchdog, concealer);
    OutputWindowController* outputs = owned.get();
    LiveController live(LiveOutputs::of(std::move(owned)));
    live.setCrossfadeTenths(0);
    const int slideCount = 8;
    live.open(songOfLyrics(slideCount));
    const quint32 display = outputs->availableScreens().first().id;
    live.startAudienceOutput(display);
    OutputWindow* window = outputs->window(display);
    if (!window) {
        run.SkipWithError("no audience window");
        return;
    }

    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // The first frame of the window, before measuring.
    guard.start(5000);
    loop.exec();

    std::vector<double> samples;
    int index = 0;
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        live.goLive(index++ % slideCount);
        guard.start(5000);
        loop.exec();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        samples.push_back(ms);
        run.SetIterationTime(ms / 1000);
    }
    run.counters["median_ms"] = percentile(samples, 0.5);
    run.counters["p99_ms"] = percentile(samples, 0.99);
    live.stopAllOutputs();
}
BENCHMARK(BM_CommandToAudienceFrame1080)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
