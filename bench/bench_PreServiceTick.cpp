// One tick of the pre-service controller with a 300-slide song open, the loop
// and the pre-service countdown running: the idle tick (nothing due) and the
// tick that steps the loop to the next slide. Target: at most 50 µs a tick.
#include "BenchMain.h"

#include <LiveKit/LiveController.h>
#include <LiveKit/PreServiceController.h>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "LiveBenchFixtures.h"

using namespace vesperon;

namespace {

struct Rig {
    Rig()
    {
        auto counting = std::make_unique<bench::CountingOutputs>();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(counting)));
        live->setTimeSource([this] { return now; });
        live->open(bench::longSongItem(300));
        PreServiceController& pre = live->preService();
        pre.setRunsTimer(false);
        pre.setCountdownMode(PreServiceController::CountdownMode::duration);
        pre.setDurationMinutes(120);
        pre.setLoopInterval(5);
        pre.setStopsLoopAtZero(false);
        pre.startLoop();
        pre.startCountdown();
    }
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    std::unique_ptr<LiveController> live;
};

void BM_IdleTick(benchmark::State& state)
{
    Rig rig;
    PreServiceController& pre = rig.live->preService();
    for (auto _ : state) {
        pre.tick();
        benchmark::DoNotOptimize(pre.secondsToNext());
    }
    if (!pre.isLooping() || !pre.isCountdownRunning())
        state.SkipWithError("the loop or the countdown is not running");
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void BM_SteppingTick(benchmark::State& state)
{
    Rig rig;
    PreServiceController& pre = rig.live->preService();
    for (auto _ : state) {
        // Every tick is due: the clock moves one interval each time.
        rig.now = rig.now.addSecs(5);
        pre.tick();
        if (!pre.isCountdownRunning()) {
            state.PauseTiming();
            pre.startCountdown();
            state.ResumeTiming();
        }
    }
    if (!pre.isLooping())
        state.SkipWithError("the loop stopped");
}
BENCHMARK(BM_SteppingTick)->Unit(benchmark::kMicrosecond);

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::core);
