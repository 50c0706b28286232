// The program's outputs as a service runs them: a live controller drives the
// output window controller with an audience output, a stage output (on a
// second screen when there is one) and the control window's program mirror
// open, every output 1920 × 1080 except the mirror. Per advance it reports:
//   - command to the first frame of the audience window that shows the new
//     slide, median and 99th percentile (target: p99 within one 60 Hz frame,
//     16.7 ms);
//   - command to the picture reaching the audience view;
//   - processor time of the main thread from the command to that frame
//     (target: at most 1 ms);
//   - slides drawn per advance, and how many of them on the main thread
//     (target: 1 and 0).
// Meant for X without a GPU (Xvfb or the dummy Xorg), on two cores:
//   QT_QPA_PLATFORM=xcb taskset -c 0,1 xvfb-run -s "-screen 0 3840x1080x24" ./build/bench/bench_ProgramOutputs
#include "BenchMain.h"

#include "OutputBenchFixtures.h"

#include <LiveKit/LiveController.h>
#include <LiveKit/LiveOutputRoles.h>
#include <OutputKit/CursorConcealer.h>
#include <OutputKit/MainThreadWatchdog.h>
#include <OutputKit/OutputWindowController.h>
#include <OutputKit/SceneGraphBackend.h>
#include <OutputKit/ScreenDisplays.h>
#include <OutputKit/SlideOutputView.h>
#include <OutputKit/SlideOutputViewAdapter.h>
#include <Platform/DisplaySleepBlocker.h>
#include <RenderKit/SlideRenderer.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <Vesperon/Control/OutputMirror.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <vector>

using namespace vesperon;

namespace {

using bench::NoSleepBlocker;
using bench::percentile;
using bench::songOfLyrics;

double mainThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

SlideOutputView* slideViewIn(QQuickItem* item)
{
    if (auto* view = qobject_cast<SlideOutputView*>(item))
        return view;
    for (QQuickItem* child : item->childItems()) {
        if (SlideOutputView* view = slideViewIn(child))
            return view;
    }
    return nullptr;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_AdvanceWithThreeOutputs(benchmark::State& run)
{
    CursorConcealer concealer(nullptr, [](const QList<std::uint32_t>&) {});
    MainThreadWatchdog watchdog([&concealer] { return concealer.emergencyShowAll(); });
    auto owned = std::make_unique<OutputWindowController>(std::make_unique<ScreenDisplays>(),
                                                          std::make_unique<QuickOutputViewFactory>(),
                                                          std::make_unique<NoSleepBlocker>(), watchdog, concealer);
    OutputWindowController* outputs = owned.get();
    LiveController live(LiveOutputs::of(std::move(owned)));
    live.crossfade().setTenths(0);
    const int slideCount = 8;
    live.open(songOfLyrics(slideCount));
    const auto screens = outputs->availableScreens();
    const quint32 audience = screens.first().id;
    live.roles().startAudienceOutput(audience);
    OutputWindow* window = outputs->window(audience);
    SlideOutputView* view = window ? slideViewIn(window->contentItem()) : nullptr;
    if (!view) {
        run.SkipWithError("no audience window");
        return;
    }
    if (screens.size() > 1)
        live.roles().startStageOutput(screens.at(1).id);
    run.counters["stage_on_own_screen"] = screens.size() > 1 ? 1 : 0;

    // The control window's program mirror, a widget window of its own.
    OutputMirror mirror;
    mirror.resize(480, 270);
    mirror.show();
    mirror.setMediaSource(false, outputs->frameRelay());
    // As the program monitor has it: the audience's own picture, scaled.
    mirror.view().setShowsAudiencePicture(true);
    mirror.apply(*live.publisher().published(), false);
    live.publisher().subscribe(&mirror, [&mirror](const std::shared_ptr<const OutputState>& state, bool animated) {
        mirror.apply(*state, animated);
    });

    bool pictureArrived = false;
    QElapsedTimer timer;
    double pictureMs = 0;
    QObject::connect(view, &SlideOutputView::contentRendered, view, [&] {
        pictureArrived = true;
        pictureMs = double(timer.nsecsElapsed()) / 1e6;
    });
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The first frame after the picture reached the view shows it.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (pictureArrived)
                loop.quit();
        },
        Qt::QueuedConnection);
    timer.start();
    live.goLive(0);
    guard.start(5000);
    loop.exec();
    waitMs(500);

    std::vector<double> samples;
    std::vector<double> mainThread;
    std::vector<double> pictures;
    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    int index = 1;
    int advances = 0;
    for (auto _ : run) {
        pictureArrived = false;
        const double cpuBefore = mainThreadCpuMs();
        timer.start();
        live.goLive(index++ % slideCount);
        guard.start(5000);
        loop.exec();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        mainThread.push_back(mainThreadCpuMs() - cpuBefore);
        samples.push_back(ms);
        pictures.push_back(pictureMs);
        run.SetIterationTime(ms / 1000);
        ++advances;
        // Let the other outputs finish their frames, as a person's next key press would.
        waitMs(50);
    }
    const SlideRenderer::RenderCounts after = SlideRenderer::renderCounts();
    run.counters["median_ms"] = percentile(samples, 0.5);
    run.counters["p99_ms"] = percentile(samples, 0.99);
    run.counters["picture_median_ms"] = percentile(pictures, 0.5);
    run.counters["picture_p99_ms"] = percentile(pictures, 0.99);
    run.counters["main_thread_cpu_median_ms"] = percentile(mainThread, 0.5);
    run.counters["main_thread_cpu_p99_ms"] = percentile(mainThread, 0.99);
    run.counters["slides_drawn_per_advance"] = double(after.total - before.total) / std::max(advances, 1);
    run.counters["drawn_on_main_thread_per_advance"] =
        double(after.onMainThread - before.onMainThread) / std::max(advances, 1);
    live.roles().stopAllOutputs();
}
BENCHMARK(BM_AdvanceWithThreeOutputs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

[[maybe_unused]] const bool setUp =
    vesperon::bench::use(vesperon::bench::ApplicationKind::widgets, {}, [] { SceneGraphBackend::chooseAtStartUp(); });

} // namespace
