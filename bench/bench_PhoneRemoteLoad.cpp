// The phone remote under a congregation's worth of phones: 32 connections
// polling the state every 400 or 500 ms (as the pages do) for 60 s on
// loopback with a 100-slide song open while the operator steps through it.
// Reports failed requests, request latency (p50, p99) and how late the main
// thread picks up work posted to it meanwhile (p99). Set
// VESPERON_REMOTE_LOAD_SECONDS for a shorter run. Also: one cold program
// picture (render and JPEG encode at 960 × 540), and stopping the remote
// with 32 phones connected.
#include "BenchMain.h"
#include "LiveBenchFixtures.h"

#include <RemoteKit/PhoneRemote.h>
#include <RemoteKit/PollingPhones.h>
#include <RemoteKit/RemotePictures.h>

#include <LiveKit/LiveController.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <thread>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::gui);

// A live controller with a 100-slide song open and a remote started on it over loopback. The
// remote is declared after the controller, so it is destroyed first, while the controller it was
// started with still exists.
struct Rig {
    Rig()
    {
        auto counting = std::make_unique<bench::CountingOutputs>();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(counting)));
        live->open(bench::longSongItem(100));
        RemoteServerOptions options;
        options.address = QHostAddress::LocalHost;
        remote.setServerOptions(options);
        remote.start(*live, {0});
        // Turns the event loop until the remote reports that it is on or that it failed, so the
        // constructor returns only once the start has an outcome.
        while (!remote.isOn() && !remote.startFailed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Logs in without a socket: the request is built by hand with the remote's own PIN and given
    // straight to route(). A reply without a token gives an empty string.
    QString token()
    {
        HTTPRequest login;
        login.method = QStringLiteral("POST");
        login.path = QStringLiteral("/api/login");
        login.version = QStringLiteral("HTTP/1.1");
        login.body = "{\"pin\":\"" + remote.pin().toUtf8() + "\"}";
        return QJsonDocument::fromJson(remote.route(login, QStringLiteral("127.0.0.1"), remote.now()).body)
            .object()
            .value(QStringLiteral("token"))
            .toString();
    }
    std::unique_ptr<LiveController> live;
    PhoneRemote remote;
};

// Takes a copy, so sorting leaves the caller's samples in order. The index is p times the count,
// rounded down: 1000 values at 0.99 give index 990. The cap keeps p = 1 from reaching past the
// end.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void BM_PollingLoad(benchmark::State& state)
{
    // Unset, not a number, zero or negative all fall back to 60 seconds.
    const int seconds = qEnvironmentVariableIntValue("VESPERON_REMOTE_LOAD_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("VESPERON_REMOTE_LOAD_SECONDS")
                            : 60;
    for (auto _ : state) {
        Rig rig;
        test::PollingPhones phones(*rig.remote.port(), rig.token(), 32, std::chrono::seconds(seconds));
        // Main-thread lag: how long after posting a small job the main thread runs it.
        std::vector<double> lags;
        std::atomic_bool probing = true;
        // The prober only posts, every 20 ms. The queued job runs on the application's thread, so
        // the lags are touched by the main thread alone and need no lock.
        std::thread prober([&] {
            while (probing) {
                const auto posted = std::chrono::steady_clock::now();
                QMetaObject::invokeMethod(
                    qApp,
                    [&lags, posted] {
                        lags.push_back(
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted)
                                .count());
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        phones.start();
        QElapsedTimer stepping;
        stepping.start();
        // The main thread has to keep turning its event loop here, or the posted probes would not
        // run. A step comes after more than 2000 ms, so a 60 s run makes about 29.
        while (!phones.finished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (stepping.elapsed() > 2000) {
                rig.live->advance();
                stepping.restart();
            }
        }
        // The order matters: once the prober has been joined nothing more is posted, and the
        // processEvents() that follows runs the jobs still queued. They hold a reference to the
        // lags, so they must run before the percentile is read and the vector goes away.
        probing = false;
        prober.join();
        QCoreApplication::processEvents();
        const test::PollingPhones::Result result = phones.join();
        state.counters["requests"] = double(result.requests);
        state.counters["failed"] = double(result.failures);
        state.counters["p50_ms"] = result.percentile(0.50);
        state.counters["p99_ms"] = result.percentile(0.99);
        state.counters["main_lag_p99_ms"] = percentile(lags, 0.99);
    }
}
// One iteration is already the whole timed load, so it is not repeated.
BENCHMARK(BM_PollingLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ColdScreenPicture(benchmark::State& state)
{
    Rig rig;
    rig.live->goLive(3);
    const OutputState onAir = rig.live->state();
    int key = 0;
    for (auto _ : state) {
        bool done = false;
        qsizetype bytes = 0;
        // A new key each time ("cold1", "cold2") asks for a picture not requested before, though
        // the state on air stays the same. Both callbacks write to locals of this iteration, which
        // the wait below keeps alive until the result has arrived.
        rig.remote.pictures().jpeg(
            QStringLiteral("cold%1").arg(++key),
            [&](RemotePictures::ImageDone finish) {
                rig.remote.pictures().screenPicture(onAir, SlideTheme::sanctuary(), std::move(finish));
            },
            [&](const std::optional<QByteArray>& jpeg) {
                // No picture counts as -1, so the check after the wait catches it together with an
                // empty one.
                bytes = jpeg ? jpeg->size() : -1;
                done = true;
            });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (bytes <= 0)
            state.SkipWithError("no picture");
        state.counters["jpeg_bytes"] = double(bytes);
    }
}
BENCHMARK(BM_ColdScreenPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration needs a new rig and 32 new connections, since stopping uses them up. They are set
// up while the timing is paused.
void BM_StopWith32Phones(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Rig rig;
        std::vector<std::unique_ptr<QTcpSocket>> phones;
        for (int i = 0; i < 32; ++i) {
            // The last number of the address runs from 10 to 41. Binding has to come before
            // connecting, which would otherwise choose the local address itself.
            phones.push_back(std::make_unique<QTcpSocket>());
            // Each phone from an address of its own, as on a church's network.
            phones.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i)));
            phones.back()->connectToHost(QHostAddress::LocalHost, *rig.remote.port());
            phones.back()->waitForConnected(3000);
        }
        state.ResumeTiming();
        rig.remote.stop();
    }
}
BENCHMARK(BM_StopWith32Phones)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
