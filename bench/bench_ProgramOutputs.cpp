// The program's outputs as a service runs them: a live controller drives the
// output window controller with an audience output, a stage output (on a
// second screen when there is one) and the control window's program mirror
// open, every output 1920 × 1080 except the mirror. Per advance it reports:
//   - command to the first frame of the audience window that shows the new
//     slide, handed to the window system by the render thread, median and 99th
//     percentile (target: p99 within one 60 Hz frame, 16.7 ms);
//   - command to the picture reaching the audience view;
//   - processor time of the main thread from the command to that frame
//     (target: at most 1 ms);
//   - slides drawn per advance, how many of them between the command and its
//     frame (the next slide is drawn ahead, so only jumps elsewhere, such as
//     from the last slide back to the first, draw then) and how many on the
//     main thread (target: 1, 1/8 and 0).
// Meant for X without a GPU (Xvfb or the dummy Xorg), on two cores:
//   QT_QPA_PLATFORM=xcb taskset -c 0,1 xvfb-run -s "-screen 0 1920x1080x24" ./build/bench/bench_ProgramOutputs
// Xvfb gives Qt one screen whatever its size: the audience window covers it
// (a 3840-wide screen makes a 3840 × 1080 audience picture) and the stage
// output opens only on a second display, which the dummy Xorg of
// ../shared/tools gives (xserver-xorg-video-dummy, with a window manager such
// as openbox running); the counter stage_on_own_screen says which it was:
//   Xorg :95 -config xorg-dummy-two-displays.conf -noreset &
//   DISPLAY=:95 openbox &
//   DISPLAY=:95 xrandr --output DUMMY0 --mode 1920x1080
//   DISPLAY=:95 xrandr --addmode DUMMY1 1920x1080
//   DISPLAY=:95 xrandr --output DUMMY1 --mode 1920x1080 --pos 1920x0
//   DISPLAY=:95 QT_QPA_PLATFORM=xcb taskset -c 0,1 ./build/bench/bench_ProgramOutputs
// Run the X server on the measured cores too: it takes every frame.
#include "BenchMain.h"

#include "OutputBenchFixtures.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/SceneGraphBackend.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <OutputKit/Outputs/SlideOutputViewAdapter.h>
#include <Platform/Desktop/DisplaySleepBlocker.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <Vesperon/Control/OutputMirror.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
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
    live.setCrossfadeTenths(0);
    const int slideCount = 8;
    live.open(songOfLyrics(slideCount));
    const auto screens = outputs->availableScreens();
    const quint32 audience = screens.first().id;
    live.startAudienceOutput(audience);
    OutputWindow* window = outputs->window(audience);
    SlideOutputView* view = window ? slideViewIn(window->contentItem()) : nullptr;
    if (!view) {
        run.SkipWithError("no audience window");
        return;
    }
    if (screens.size() > 1)
        live.startStageOutput(screens.at(1).id);
    run.counters["stage_on_own_screen"] = screens.size() > 1 ? 1 : 0;

    // The control window's program mirror, a widget window of its own.
    OutputMirror mirror;
    mirror.resize(480, 270);
    mirror.show();
    mirror.setMediaSource(false, outputs->frameRelay());
    // As the program monitor has it: the audience's own picture, scaled.
    mirror.view().setShowsAudiencePicture(true);
    mirror.apply(*live.published(), false);
    live.subscribe(&mirror, [&mirror](const std::shared_ptr<const OutputState>& state, bool animated) {
        mirror.apply(*state, animated);
    });

    // The clock the render thread reads too.
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> commandAt{0};
    const auto sinceCommandMs = [&commandAt] {
        return double(Clock::now().time_since_epoch().count() - commandAt.load()) *
               (double(Clock::period::num) * 1e3 / double(Clock::period::den));
    };
    std::atomic<bool> pictureArrived{false};
    std::atomic<bool> frameShowsPicture{false};
    std::atomic<double> frameMs{-1};
    double pictureMs = 0;
    QObject::connect(view, &SlideOutputView::contentRendered, view, [&] {
        pictureMs = sinceCommandMs();
        pictureArrived = true;
    });
    // A frame shows the picture when its scene was synchronised after the
    // picture reached the view (the main thread waits during the sync); it is
    // on the screen when the render thread has handed it to the window system.
    // Timed there: the main thread hears of it only when it next runs.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [&] {
            if (pictureArrived)
                frameShowsPicture = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (frameShowsPicture && frameMs.load() < 0)
                frameMs = sinceCommandMs();
        },
        Qt::DirectConnection);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (frameMs.load() >= 0)
                loop.quit();
        },
        Qt::QueuedConnection);
    const auto advance = [&](int slide) {
        pictureArrived = false;
        frameShowsPicture = false;
        frameMs = -1;
        commandAt = Clock::now().time_since_epoch().count();
        live.goLive(slide);
        guard.start(5000);
        loop.exec();
    };
    advance(0);
    waitMs(500);

    std::vector<double> samples;
    std::vector<double> mainThread;
    std::vector<double> pictures;
    const SlideRenderer::RenderCounts before = SlideRenderer::renderCounts();
    quint64 drawnAtCommand = 0;
    int index = 1;
    int advances = 0;
    for (auto _ : run) {
        const double cpuBefore = mainThreadCpuMs();
        const quint64 drawnBefore = SlideRenderer::renderCounts().total;
        advance(index++ % slideCount);
        drawnAtCommand += SlideRenderer::renderCounts().total - drawnBefore;
        const double ms = frameMs.load();
        mainThread.push_back(mainThreadCpuMs() - cpuBefore);
        samples.push_back(ms);
        pictures.push_back(pictureMs);
        run.SetIterationTime(std::max(ms, 0.0) / 1000);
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
    // Drawn between the command and its frame: the next slide was not ready.
    run.counters["drawn_at_command_per_advance"] = double(drawnAtCommand) / std::max(advances, 1);
    run.counters["drawn_on_main_thread_per_advance"] =
        double(after.onMainThread - before.onMainThread) / std::max(advances, 1);
    live.stopAllOutputs();
}
BENCHMARK(BM_AdvanceWithThreeOutputs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

[[maybe_unused]] const bool setUp =
    vesperon::bench::use(vesperon::bench::ApplicationKind::widgets, {}, [] { SceneGraphBackend::chooseAtStartUp(); });

} // namespace
