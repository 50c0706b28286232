// A service's output as the program runs it: the live controller drives the
// output window controller, which opens the real audience window on the
// second of two 1920 × 1080 displays.
//
//   BM_CommandToFrame     a slide command until the audience window's next
//                         rendered frame (target: p99 at most 16.7 ms)
//   BM_LoopPacing         frame intervals while a 1080p30 background loops
//                         under a slide (target: p99 at most twice the nominal
//                         interval of the clip)
//   BM_LoopMemory         resident memory after 1 minute and after 10 minutes
//                         of looping (target: growth within 5 %)
//
// VESPERON_BENCH_LOOP_SECONDS (default 60) sets the pacing run and
// VESPERON_BENCH_MEMORY_MINUTES (default 10) the memory run.
#include "BenchMain.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <OutputKit/Outputs/OutputWindow.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <Platform/Processes/ProcessUsage.h>
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Text/LyricSplitter.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace vesperon;

namespace {

// Must agree with the framerate that makeClip asks for, 30/1. BM_LoopPacing derives the nominal
// interval from it.
constexpr double kClipFramesPerSecond = 30;

// Runs the event loop for a while.
void spin(int ms)
{
    // A nested event loop rather than a sleep: timers, queued signals and window events for this
    // thread go on being handled during the wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the window has put out one more frame; false after the timeout.
bool waitForFrame(QQuickWindow& window, int timeoutMs = 2000)
{
    QEventLoop loop;
    // With a threaded render loop the signal comes from the render thread. The queued connection
    // posts the quit to this thread, where it is handled once exec runs, so a frame swapped
    // between this line and exec still ends the wait.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // The loop is the timer's context object, so a timeout still pending when a frame arrives
    // first goes away with the loop. Exit code 1 marks the timeout, while quit gives 0.
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

// Takes the samples by value, so sorting leaves the caller's order alone. The list must not be
// empty: there would be no element to return, and callers check the size first.
double percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    // The index is the count times the fraction, rounded down and held to the last element. With
    // 200 samples, 0.5 reads index 100, 0.99 reads 198, and 1.0 would be 200 and becomes 199, the
    // maximum.
    return samples[std::min(samples.size() - 1, size_t(double(samples.size()) * fraction))];
}

LibraryItemPtr serviceSong()
{
    const QString lyrics = QStringLiteral("1절\n주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n\n"
                                          "2절\n숲속이나 험한 산골짝에서\n지저귀는 저 새 소리들과\n\n"
                                          "후렴\n내 영혼아 찬양하라\n주님의 높고 위대하심을");
    const SongPtr song = SongBuilder::makeSong(
        QStringLiteral("주 하나님 지으신 모든 세계"), std::nullopt, lyrics, LyricSplitter(2, true), QSizeF(1920, 1080),
        Pro6DocumentBuilder::Style{QStringLiteral("Noto Sans CJK KR"), 80, RVColor{1, 1, 1, 1},
                                   TextTemplate::Alignment::center, true},
        Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::middle});
    // The item has no file behind it, so the song just built is attached to it directly.
    auto item = std::make_shared<LibraryItem>(LibraryItemInfo{QStringLiteral("bench"), QUrl(), song->title()});
    item->loaded = song;
    return item;
}

// The live controller with the program's own outputs, the song open and the
// audience window open on the second display.
struct Service {
    // Owns the outputs handed to it in start. The two raw pointers below only borrow from them and
    // must not be used after this object is gone.
    std::unique_ptr<LiveController> live;
    OutputWindowController* outputs = nullptr;
    OutputWindow* window = nullptr;

    // Has to succeed before the other members are used. It returns false when there are fewer than
    // two displays or no window came up, and the benchmarks then report themselves as skipped.
    bool start()
    {
        std::unique_ptr<OutputWindowController> controller = OutputWindowController::make();
        // The raw pointer is taken before the move on the next line, which leaves the unique_ptr
        // null.
        outputs = controller.get();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(controller)));
        // Without a crossfade a slide change isn't spread over several frames, so the first frame
        // after a command is a fair end point.
        live->setCrossfadeTenths(0);
        live->open(serviceSong());
        const QList<AvailableScreen> screens = outputs->availableScreens();
        if (screens.size() < 2)
            return false;
        live->startAudienceOutput(screens.at(1).id);
        window = outputs->window(screens.at(1).id);
        if (!window)
            return false;
        // Gives the new window time to appear and settle, so its start-up stays out of the
        // measurements.
        spin(300);
        return true;
    }
};

// Makes a clip of 90 frames at 30 a second, so it loops every 3 seconds. The result is an empty
// string when the clip could not be made.
QString makeClip(const QDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("loop1080.webm"));
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=ball"),
               QStringLiteral("num-buffers=90"), QStringLiteral("!"),
               QStringLiteral("video/x-raw,width=1920,height=1080,framerate=30/1"), QStringLiteral("!"),
               QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"), QStringLiteral("webmmux"),
               QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=%1").arg(path)});
    // Waits up to five minutes. The wait also fails when the program could not be started, so a
    // machine without GStreamer ends up here too.
    if (!gst.waitForFinished(300000) || gst.exitCode() != 0)
        return {};
    return path;
}

int fromEnvironment(const char* name, int fallback)
{
    // An unset variable or one that isn't a number reads as 0, so these fall back just as zero and
    // negative values do.
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

void BM_CommandToFrame(benchmark::State& run)
{
    Service service;
    if (!service.start()) {
        run.SkipWithError("the audience window did not open on the second display");
        return;
    }
    // Slide 0 is shown before timing, so the first measured command, which goes to slide 1, is a
    // real change.
    service.live->goLive(0);
    waitForFrame(*service.window);
    std::vector<double> samplesMs;
    int index = 0;
    for (auto _ : run) {
        index = (index + 1) % service.live->openSlides().size();
        // Started right before the command, so the work goLive does on this thread counts as well
        // as the wait for the frame.
        QElapsedTimer clock;
        clock.start();
        service.live->goLive(index);
        if (!waitForFrame(*service.window)) {
            run.SkipWithError("no frame was rendered");
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        samplesMs.push_back(ms);
        // The benchmark library expects seconds here. With UseManualTime, this value is what it
        // reports as the time.
        run.SetIterationTime(ms / 1000);
    }
    // Empty when the very first frame timed out; percentile needs at least one sample.
    if (samplesMs.empty())
        return;
    run.counters["p50_ms"] = percentile(samplesMs, 0.5);
    run.counters["p99_ms"] = percentile(samplesMs, 0.99);
    run.counters["max_ms"] = percentile(samplesMs, 1.0);
}
// The fixed count also fixes what the percentiles mean: of 200 samples, p99 is the second slowest.
BENCHMARK(BM_CommandToFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The service with the looping clip behind the first slide, playing.
bool startLoop(Service& service, const QString& clip)
{
    if (!service.start())
        return false;
    service.live->goLive(0);
    const std::optional<MediaItem> item = MediaItem::make(QUrl::fromLocalFile(clip));
    if (!item)
        return false;
    service.live->setBackground(*item);
    // Counted from the clip's first frames on.
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms for at most 30 seconds. The wait has to go through spin, so that events of
    // this thread are handled while playback starts.
    while (!service.outputs->isMediaPlaying() && waited.elapsed() < 30000)
        spin(20);
    spin(1000);
    // Asked again after the extra second, which covers both the timeout above and a clip that
    // stopped right after starting.
    return service.outputs->isMediaPlaying();
}

void BM_LoopPacing(benchmark::State& run)
{
    // Declared outside the loop so that it outlives every Service: the directory and the clip in
    // it are deleted when this goes out of scope.
    QTemporaryDir dir;
    const QString clip = makeClip(QDir(dir.path()));
    if (clip.isEmpty()) {
        run.SkipWithError("gst-launch-1.0 could not make the 1080p clip");
        return;
    }
    const int seconds = fromEnvironment("VESPERON_BENCH_LOOP_SECONDS", 60);
    for (auto _ : run) {
        Service service;
        if (!startLoop(service, clip)) {
            run.SkipWithError("the background never started on the audience window");
            return;
        }
        std::vector<double> intervalsMs;
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        // The window as context object makes the lambda run on the window's own thread, even when
        // the render thread emits the signal, so the vector needs no lock. An interval is thus the
        // time between two deliveries there.
        QObject::connect(service.window, &QQuickWindow::frameSwapped, service.window, [&] {
            const qint64 now = clock.nsecsElapsed();
            intervalsMs.push_back(double(now - last) / 1e6);
            last = now;
        });
        spin(seconds * 1000);
        // The lambda holds references to locals that are destroyed before the service and its
        // window. Left connected, a late frame would write to a vector that no longer exists.
        QObject::disconnect(service.window, &QQuickWindow::frameSwapped, service.window, nullptr);
        if (intervalsMs.size() < 2) {
            run.SkipWithError("the audience window rendered no frames while the clip looped");
            return;
        }
        // 1000 / 30 is 33.3 ms, so the target of twice the nominal interval allows a p99 of 66.7
        // ms, which shows as 2 in p99_over_nominal.
        const double nominalMs = 1000 / kClipFramesPerSecond;
        run.counters["frames"] = double(intervalsMs.size());
        run.counters["interval_p50_ms"] = percentile(intervalsMs, 0.5);
        run.counters["interval_p99_ms"] = percentile(intervalsMs, 0.99);
        run.counters["interval_max_ms"] = percentile(intervalsMs, 1.0);
        run.counters["p99_over_nominal"] = percentile(intervalsMs, 0.99) / nominalMs;
    }
}
// One iteration already lasts the whole configured run, and a second would overwrite the counters
// of the first.
BENCHMARK(BM_LoopPacing)->Iterations(1)->Unit(benchmark::kSecond);

void BM_LoopMemory(benchmark::State& run)
{
    QTemporaryDir dir;
    const QString clip = makeClip(QDir(dir.path()));
    if (clip.isEmpty()) {
        run.SkipWithError("gst-launch-1.0 could not make the 1080p clip");
        return;
    }
    const int minutes = fromEnvironment("VESPERON_BENCH_MEMORY_MINUTES", 10);
    for (auto _ : run) {
        Service service;
        if (!startLoop(service, clip)) {
            run.SkipWithError("the background never started on the audience window");
            return;
        }
        // The first minute is left to caches and buffers filling up, so the comparison starts from
        // a running state.
        spin(60 * 1000);
        const std::optional<ProcessUsage::Reading> early = ProcessUsage::read();
        // The rest of the run: for 10 minutes, 9 × 60 × 1000 = 540,000 ms. With the variable set
        // to 1 this waits for nothing, and the two readings are taken back to back.
        spin((minutes - 1) * 60 * 1000);
        const std::optional<ProcessUsage::Reading> late = ProcessUsage::read();
        if (!early || !late) {
            run.SkipWithError("/proc/self could not be read");
            return;
        }
        run.counters["rss_1min_mb"] = double(early->residentBytes) / 1e6;
        run.counters["rss_end_mb"] = double(late->residentBytes) / 1e6;
        // Growth relative to the first reading: from 200 MB to 210 MB gives 5, just at the target.
        run.counters["growth_percent"] =
            (double(late->residentBytes) - double(early->residentBytes)) * 100 / double(early->residentBytes);
    }
}
BENCHMARK(BM_LoopMemory)->Iterations(1)->Unit(benchmark::kSecond);

// Two 1920 × 1080 displays side by side for Qt's offscreen platform.
void useTwoDisplays(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(
            R"({"screens":[)"
            R"({"name":"operator","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},)"
            R"({"name":"projector","x":1920,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    // Closing writes out what is still buffered, so the file is complete before Qt's platform
    // plugin reads it.
    file.close();
    // Qt chooses its platform while the application object is constructed, so this has an effect
    // only if it runs before that.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

} // namespace

[[maybe_unused]] const bool setUp =
    vesperon::bench::use(vesperon::bench::ApplicationKind::widgets, [](const QString& scratch) {
        // A platform chosen by the caller is kept. It then has to offer two displays itself, or
        // Service::start returns false and the benchmarks are skipped.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            useTwoDisplays(scratch);
    });
