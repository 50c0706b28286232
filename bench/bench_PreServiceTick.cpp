// One tick of the pre-service controller with a 300-slide song open, the loop
// and the pre-service countdown running: the idle tick (nothing due) and the
// tick that steps the loop to the next slide. Target: at most 50 µs a tick.
#include "BenchMain.h"

#include <LiveKit/LiveController.h>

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
        live->setPreServiceRunsTimer(false);
        live->setPreServiceCountdownMode(LiveController::PreServiceCountdownMode::duration);
        live->setPreServiceDurationMinutes(120);
        live->setAnnouncementLoopInterval(5);
        live->setStopsAnnouncementLoopAtZero(false);
        live->startAnnouncementLoop();
        live->startPreServiceCountdown();
    }
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    std::unique_ptr<LiveController> live;
};

void BM_IdleTick(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state) {
        rig.live->tickPreService();
        benchmark::DoNotOptimize(rig.live->secondsToNextAnnouncement());
    }
    if (!rig.live->isAnnouncementLooping() || !rig.live->isPreServiceCountdownRunning())
        state.SkipWithError("the loop or the countdown is not running");
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

void BM_SteppingTick(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state) {
        // Every tick is due: the clock moves one interval each time.
        rig.now = rig.now.addSecs(5);
        rig.live->tickPreService();
        if (!rig.live->isPreServiceCountdownRunning()) {
            state.PauseTiming();
            rig.live->startPreServiceCountdown();
            state.ResumeTiming();
        }
    }
    if (!rig.live->isAnnouncementLooping())
        state.SkipWithError("the loop stopped");
}
BENCHMARK(BM_SteppingTick)->Unit(benchmark::kMicrosecond);

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::core);
