// The audience view's hot paths on the software scene graph at 1920 × 1080:
// an apply that changes nothing, a slide change until the first rendered frame
// that shows it (target p99 at most 16.7 ms), and a looping 1080p30 background
// under a static slide: frames that never reached the view (target: none
// beyond the decoder's own) and processor time per rendered frame.
//
//   VESPERON_BENCH_LOOP_SECONDS (default 60) sets the length of the loop run.
#include "BenchMain.h"

#include <OutputKit/Outputs/OutputQuickWindow.h>
#include <OutputKit/Outputs/SceneGraphBackend.h>
#include <OutputKit/Outputs/SlideOutputView.h>

#include <Platform/Processes/ProcessUsage.h>

#include <RenderKit/Outputs/ProgramRenderer.h>

#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

using namespace vesperon;

namespace {

// Three benchmarks drive an audience view inside a shown 1920 by 1080 window by applying output
// states to it. Repeating an equal state measures the cheapest path; alternating two lyric slides
// measures the way from apply through the program renderer's picture to the next swapped frame; a
// generated clip looping under one slide measures sustained playback. Waiting is done in local
// event loops, so the GUI thread keeps handling signals and timers meanwhile. The window owns the
// view in use, so each benchmark holds the window for as long as it uses the view.
SlidePtr lyricSlide(const QString& uuid, const QString& text)
{
    const TextStyle style{QStringLiteral("Noto Sans CJK KR"), 90, RVColor{1, 1, 1, 1}, TextAlignment::center, 1, 0, 0};
    auto element = std::make_shared<TextElement>(uuid + QStringLiteral("-text"), RVRect3D{160, 240, 0, 1600, 600},
                                                 VerticalAlignment::middle, 1, false, false, std::nullopt, std::nullopt,
                                                 QList<StyledRun>{StyledRun{text, style}});
    return std::make_shared<Slide>(uuid, QString(), QString(), QString(), true, RVColor::black, std::nullopt,
                                   QList<SlideElement>{SlideElement(element)});
}

// Runs the event loop for a fixed 300 ms after showing, so that start-up work is handled before a
// caller begins to measure. The caller owns the window.
std::unique_ptr<OutputQuickWindow> fullHDWindow()
{
    auto window = std::make_unique<OutputQuickWindow>();
    window->resize(1920, 1080);
    window->show();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    return window;
}

// Waits until the window has put out one more frame.
bool waitForFrame(QQuickWindow& window, int timeoutMs = 2000)
{
    // The swap signal can come from the scene graph's render thread, so the quit is queued to this
    // thread. Only swaps after this connection count. A frame ends the loop with 0 and the timeout
    // with 1, which becomes false.
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

// An idle renderer is taken to mean that the picture is already there, so the call returns at once
// rather than waiting for a signal that may not come. Otherwise it waits for the view's
// contentRendered and returns false on timeout.
bool waitForPicture(SlideOutputView& view, int timeoutMs = 2000)
{
    if (!ProgramRenderer::shared().isBusy())
        return true;
    QEventLoop loop;
    QObject::connect(&view, &SlideOutputView::contentRendered, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

void BM_ApplyUnchanged(benchmark::State& run)
{
    auto window = fullHDWindow();
    SlideOutputView& view = window->view();
    OutputState state;
    state.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이 창을 열면\n우리 함께 노래하리"));
    state.message = MessageState{QStringLiteral("주차장 안내"), MessageState::Style::lowerThird, true,
                                 MessageState::Destination::audience};
    state.liveCaption = QStringLiteral("은혜로운 말씀");
    state.captionsOnAudience = true;
    // The first apply does the real work outside the timed loop; the loop then repeats an equal
    // copy of the state.
    view.apply(state, false);
    const OutputState same = state;
    for (auto _ : run)
        view.apply(same, true);
}
BENCHMARK(BM_ApplyUnchanged);

void BM_SlideChangeToFirstFrame(benchmark::State& run)
{
    auto window = fullHDWindow();
    SlideOutputView& view = window->view();
    // Without a crossfade the first frame after the picture shows the new slide in full, not a
    // blend with the old one.
    view.setCrossfadeDuration(0);
    const QList<SlidePtr> slides{
        lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이 창을 열면\n우리 함께 노래하리")),
        lyricSlide(QStringLiteral("B"), QStringLiteral("어둠 지나 길이 보여\n주의 사랑 따라가리"))};
    OutputState state;
    std::vector<double> samplesMs;
    int index = 0;
    for (auto _ : run) {
        // Alternating A and B makes each apply after the first a real slide change.
        state.slide = slides[index++ % 2];
        QElapsedTimer clock;
        clock.start();
        view.apply(state, false);
        // The picture comes from the program renderer's thread; the frame after it shows the slide.
        if (!waitForPicture(view) || !waitForFrame(*window)) {
            run.SkipWithError("no frame was rendered");
            break;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        samplesMs.push_back(ms);
        // The library expects seconds here, while the samples are kept in milliseconds: 12.5 ms is
        // passed as 0.0125.
        run.SetIterationTime(ms / 1000);
    }
    if (samplesMs.empty())
        return;
    std::sort(samplesMs.begin(), samplesMs.end());
    run.counters["p50_ms"] = samplesMs[samplesMs.size() / 2];
    // Integer arithmetic: 200 samples give index 198, the second largest, so one outlier shows up
    // in max_ms but not here.
    run.counters["p99_ms"] = samplesMs[std::min(samplesMs.size() - 1, samplesMs.size() * 99 / 100)];
    run.counters["max_ms"] = samplesMs.back();
}
BENCHMARK(BM_SlideChangeToFirstFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Encodes a test pattern of 90 frames at 30 per second, a 3 second clip, so a 60 second run passes
// its end about 20 times. Returns the file's path, or an empty string if the tool does not finish
// within five minutes or reports an error.
QString makeFullHDClip(const QDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("loop1080.webm"));
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=smpte"),
               QStringLiteral("num-buffers=90"), QStringLiteral("!"),
               QStringLiteral("video/x-raw,width=1920,height=1080,framerate=30/1"), QStringLiteral("!"),
               QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"), QStringLiteral("webmmux"),
               QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=%1").arg(path)});
    if (!gst.waitForFinished(300000) || gst.exitCode() != 0)
        return {};
    return path;
}

void BM_LoopingBackgroundUnderStaticSlide(benchmark::State& run)
{
    // Declared outside the loop so the clip outlives each window that plays it; the directory is
    // removed when the benchmark returns.
    QTemporaryDir dir;
    const QString clip = makeFullHDClip(QDir(dir.path()));
    if (clip.isEmpty()) {
        run.SkipWithError("gst-launch-1.0 could not make the 1080p clip");
        return;
    }
    // An unset, non-numeric, zero or negative value falls back to 60 seconds.
    const int seconds = qEnvironmentVariableIntValue("VESPERON_BENCH_LOOP_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("VESPERON_BENCH_LOOP_SECONDS")
                            : 60;
    for (auto _ : run) {
        auto window = fullHDWindow();
        SlideOutputView& view = window->view();
        OutputState state;
        state.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이 창을 열면\n우리 함께 노래하리"));
        state.backgroundMedia = MediaCue(QUrl::fromLocalFile(clip), MediaCue::Kind::video, true, 1.0,
                                         MediaCue::EndBehavior::loop, MediaCue::Fit::fill);
        view.apply(state, false);

        // Counted from the first decoded frame on.
        QEventLoop starting;
        QTimer poll;
        // Checks every 20 ms for a player whose position has moved past 0, which keeps start-up
        // out of the counts. The player may not exist yet, hence the null check, and the wait is
        // capped at 30 seconds.
        QObject::connect(&poll, &QTimer::timeout, &starting, [&] {
            if (view.frameSourcePlayer() && view.frameSourcePlayer()->position() > 0)
                starting.quit();
        });
        poll.start(20);
        QTimer::singleShot(30000, &starting, &QEventLoop::quit);
        starting.exec();
        QMediaPlayer* player = view.frameSourcePlayer();
        if (!player || !player->videoSink()) {
            run.SkipWithError("the background never started");
            return;
        }
        // Atomic because the direct connections below run in whichever thread emits the signal.
        // Relaxed order is enough, since only the totals matter.
        std::atomic<quint64> decoded{0};
        std::atomic<quint64> rendered{0};
        // Direct, so a frame is counted when the sink announces it, even if the GUI thread is
        // busy. Invalid frames carry no picture and are left out.
        QObject::connect(
            player->videoSink(), &QVideoSink::videoFrameChanged, player->videoSink(),
            [&decoded](const QVideoFrame& frame) {
                if (frame.isValid())
                    decoded.fetch_add(1, std::memory_order_relaxed);
            },
            Qt::DirectConnection);
        QObject::connect(
            window.get(), &QQuickWindow::frameSwapped, window.get(),
            [&rendered] { rendered.fetch_add(1, std::memory_order_relaxed); }, Qt::DirectConnection);
        // The two usage readings enclose the same stretch as the clock, so processor time and
        // elapsed time can be divided by each other.
        const std::optional<ProcessUsage::Reading> before = ProcessUsage::read();
        QElapsedTimer clock;
        clock.start();
        QEventLoop running;
        QTimer::singleShot(seconds * 1000, &running, &QEventLoop::quit);
        running.exec();
        const double elapsed = clock.nsecsElapsed() / 1e9;
        const std::optional<ProcessUsage::Reading> after = ProcessUsage::read();

        const double expected = elapsed * 30;
        run.counters["frames_expected"] = expected;
        run.counters["frames_decoded"] = double(decoded.load());
        // Over 60 seconds 1800 frames are expected, so 1790 decoded means 10 dropped. The max
        // holds the result at 0 when slightly more frames arrive than the clock predicts.
        run.counters["frames_dropped"] = std::max(0.0, expected - double(decoded.load()));
        run.counters["frames_rendered"] = double(rendered.load());
        // Average load: 30 processor seconds over 60 elapsed seconds is 0.5 cores. The counter is
        // left out if either reading failed.
        if (before && after && elapsed > 0)
            run.counters["cores"] = (after->cpuSeconds - before->cpuSeconds) / elapsed;
        // The whole processor time of the run is shared among the rendered frames: 30 seconds over
        // 1800 frames is about 16.7 ms each. The check on the count avoids dividing by zero.
        if (before && after && rendered.load() > 0)
            run.counters["cpu_ms_per_frame"] =
                (after->cpuSeconds - before->cpuSeconds) * 1000 / double(rendered.load());
    }
}
// One iteration is enough, because it already lasts the full loop time.
BENCHMARK(BM_LoopingBackgroundUnderStaticSlide)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// The constant exists for the call that initializes it; its value is not read here. The call hands
// over two functions, one forcing raster widgets and one choosing the scene graph backend.
[[maybe_unused]] const bool setUp = vesperon::bench::use(
    vesperon::bench::ApplicationKind::gui,
    [](const QString&) { QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets); },
    [] { SceneGraphBackend::chooseAtStartUp(); });
