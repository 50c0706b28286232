// From the program's command to the projector when the outputs live in the
// output host (vesperon-output): a slide's state handed to the host client,
// until the host says every audience window drew it (PresentedEvent), and
// until the pixels of the projector change on the X server, read from outside
// both processes as a camera would see them. 1920x1080, no crossfade. Reports
// the median and the 99th percentile over the iterations of a run.
//
// Every slide of a run is one the host has never drawn. An advance names the
// slide after it, as the live controller's state always does (the host draws
// that one while the operator reads), and comes after a pause the length of a
// quick operator's; a jump names none, so its picture is drawn after the
// command: the operator's click on a slide further away. A run measures after
// a new host's first pictures.
//
// The pixel figure needs a real X server with a 1920x1080 display: run it
// under the dummy Xorg (tests/Support/xorg-displays.sh, or
// `scripts/measure-outputs.sh latency`) with QT_QPA_PLATFORM=xcb; offscreen,
// only the presented figure runs.
#include "OutputBenchFixtures.h"

#include <OutputHost/OutputHostClient.h>
#include <OutputHost/OutputHostLauncher.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <RenderKit/Outputs/OutputState.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Song.h>
#ifdef VESPERON_SCREEN_WATCHER
#include <Support/ScreenWatcher.h>
#endif

#include "BenchMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

using namespace vesperon;

namespace {

using bench::percentile;

QString g_socket;

const bool setUp = bench::use(bench::ApplicationKind::gui, [](const QString& scratch) {
    // A host of the benchmark's own, never a running program's; the host
    // inherits where to listen.
    g_socket = QDir(scratch).filePath(QStringLiteral("output-host"));
    qputenv("VESPERON_OUTPUT_HOST_SOCKET", QFile::encodeName(g_socket));
});

constexpr int kWaitMs = 10000;
// More slides than a run applies: none is drawn twice, so no held picture helps.
constexpr int kSlides = 256;
constexpr int kOperatorPauseMs = 300;
// A new host's first pictures take two to three times as long (its caches
// and its memory are cold): the service's steady state is measured after them.
constexpr int kWarmUpSlides = 10;

bool waitUntil(const std::function<bool()>& done, int waitMs = kWaitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void pause(int ms)
{
    waitUntil([] { return false; }, ms);
}

// A host started for the run, with one audience output on the projector (the
// second display where there are several, as on the operator's machine).
class HostRun {
public:
    HostRun()
    {
        OutputHostLauncher::Options options;
        options.socketPath = g_socket;
        options.hostProgram = QStringLiteral(VESPERON_OUTPUT_HOST);
        // A service's host keeps no count of drawn frames; this one is asked to.
        options.arguments = {QStringLiteral("--reports-presents")};
        m_launcher = std::make_unique<OutputHostLauncher>(m_client, options);
        m_launcher->start();
        if (!waitUntil([this] { return m_client.isWelcomed(); })) {
            m_error = "the output host did not answer";
            return;
        }
        const QList<AvailableScreen> screens = m_client.availableScreens();
        if (screens.isEmpty()) {
            m_error = "no display";
            return;
        }
        const AvailableScreen& screen = screens.size() > 1 ? screens.at(1) : screens.first();
        for (const DisplayScreen& display : ScreenDisplays().screens())
            if (display.id == screen.id)
                m_frame = display.frame;
        const LibraryItemPtr item = bench::songOfLyrics(kSlides);
        m_slides = item->loaded->slides();
        m_client.setCrossfadeDuration(0);
        OutputConfiguration configuration;
        configuration.displayID = screen.id;
        m_client.configure(configuration);
        QObject::connect(&m_client, &OutputHostClient::presented, &m_client, [this](quint64 serial) {
            if (serial == m_awaited)
                m_presentedNs = m_clock.nsecsElapsed();
        });
        // The window's first picture, before measuring.
        if (show(0, Move::jump) < 0)
            m_error = "the output host never presented a slide";
    }

    ~HostRun() { m_launcher->quit(); }

    const char* error() const { return m_error; }
    QRect frame() const { return m_frame; }
    OutputHostClient& client() { return m_client; }

    enum class Move { advance, jump };

    // Hands the host a slide; an advance names the slide after it.
    void apply(int index, Move move)
    {
        OutputState state;
        state.slide = m_slides.at(index % m_slides.size());
        if (move == Move::advance)
            state.nextSlide = m_slides.at((index + 1) % m_slides.size());
        m_presentedNs = -1;
        m_clock.start();
        m_client.apply(state, false);
        m_awaited = m_client.stateSerial();
    }

    // Applies a slide and waits for the host's word that it is drawn: the
    // milliseconds it took, or -1.
    double show(int index, Move move)
    {
        apply(index, move);
        if (!waitUntil([this] { return m_presentedNs >= 0; }))
            return -1;
        return double(m_presentedNs) / 1e6;
    }

    // Since the last apply.
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

private:
    OutputHostClient m_client{std::make_unique<ScreenDisplays>()};
    std::unique_ptr<OutputHostLauncher> m_launcher;
    QList<SlidePtr> m_slides;
    QRect m_frame;
    const char* m_error = nullptr;
    QElapsedTimer m_clock;
    quint64 m_awaited = 0;
    qint64 m_presentedNs = -1;
};

void applyToPresented(benchmark::State& run, HostRun::Move move)
{
    HostRun host;
    if (host.error()) {
        run.SkipWithError(host.error());
        return;
    }
    std::vector<double> samples;
    // The last warm-up advance names the first measured slide: the pause lets it be drawn.
    int index = 1;
    for (int i = 0; i < kWarmUpSlides; ++i)
        host.show(index++, move);
    for (auto _ : run) {
        pause(kOperatorPauseMs);
        const double ms = host.show(index++, move);
        if (ms < 0) {
            run.SkipWithError("a slide was never presented");
            return;
        }
        samples.push_back(ms);
        run.SetIterationTime(ms / 1000);
    }
    run.counters["median_ms"] = percentile(samples, 0.5);
    run.counters["p99_ms"] = percentile(samples, 0.99);
}

void BM_AdvanceToPresented1080(benchmark::State& run)
{
    applyToPresented(run, HostRun::Move::advance);
}
BENCHMARK(BM_AdvanceToPresented1080)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_JumpToPresented1080(benchmark::State& run)
{
    applyToPresented(run, HostRun::Move::jump);
}
BENCHMARK(BM_JumpToPresented1080)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

#ifdef VESPERON_SCREEN_WATCHER
void applyToPixels(benchmark::State& run, HostRun::Move move)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        run.SkipWithError("the screen is read on a real X server only (QT_QPA_PLATFORM=xcb)");
        return;
    }
    HostRun host;
    if (host.error()) {
        run.SkipWithError(host.error());
        return;
    }
    test::ScreenWatcher eye(host.frame());
    if (!eye.isValid()) {
        run.SkipWithError(qPrintable(eye.error()));
        return;
    }
    std::vector<double> samples;
    int index = 1;
    for (int i = 0; i < kWarmUpSlides; ++i)
        host.show(index++, move);
    for (auto _ : run) {
        // The screen at rest with the last slide, then the next one.
        if (!eye.waitForRest(kOperatorPauseMs, kWaitMs)) {
            run.SkipWithError("the projector never came to rest");
            return;
        }
        const QImage before = eye.grab();
        host.apply(index++, move);
        // The command leaves now; the host's answers wait in the socket meanwhile.
        host.client().flush(kWaitMs);
        if (eye.waitFor([&before](const QImage& now) { return now != before; }, kWaitMs) < 0) {
            run.SkipWithError("the projector never changed");
            return;
        }
        const double ms = host.elapsedMs();
        samples.push_back(ms);
        run.SetIterationTime(ms / 1000);
        QCoreApplication::processEvents();
    }
    run.counters["median_ms"] = percentile(samples, 0.5);
    run.counters["p99_ms"] = percentile(samples, 0.99);
}

void BM_AdvanceToPixels1080(benchmark::State& run)
{
    applyToPixels(run, HostRun::Move::advance);
}
BENCHMARK(BM_AdvanceToPixels1080)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_JumpToPixels1080(benchmark::State& run)
{
    applyToPixels(run, HostRun::Move::jump);
}
BENCHMARK(BM_JumpToPixels1080)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
#endif

} // namespace
