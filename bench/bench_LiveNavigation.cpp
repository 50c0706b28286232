// From a navigation call to the picture reaching the outputs, with a 300-slide
// song open: one TAKE-free step through the song in direct mode, and TAKE in
// preview/program mode. The outputs only count what they are handed.
#include "BenchMain.h"

#include <LiveKit/LiveController.h>
#include <LiveKit/LiveOutputs.h>

#include <RenderKit/OutputState.h>
#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "LiveBenchFixtures.h"

using namespace vesperon;

namespace {

constexpr int kSlides = 300;

struct Rig {
    explicit Rig(LiveController::OutputMode mode)
    {
        auto counting = std::make_unique<bench::CountingOutputs>();
        outputs = counting.get();
        live = std::make_unique<LiveController>(LiveOutputs::of(std::move(counting)));
        live->setOutputMode(mode);
        live->open(bench::longSongItem(kSlides));
    }
    bench::CountingOutputs* outputs;
    std::unique_ptr<LiveController> live;
};

void BM_AdvanceDirect(benchmark::State& state)
{
    Rig rig(LiveController::OutputMode::direct);
    for (auto _ : state) {
        rig.live->advance();
        if (rig.live->liveIndex() == kSlides - 1) {
            state.PauseTiming();
            rig.live->clearAll();
            state.ResumeTiming();
        }
    }
    state.counters["applies"] = benchmark::Counter(double(rig.outputs->applied), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AdvanceDirect)->Unit(benchmark::kMicrosecond);

void BM_TakePreview(benchmark::State& state)
{
    Rig rig(LiveController::OutputMode::previewProgram);
    for (auto _ : state) {
        rig.live->take();
        if (rig.live->liveIndex() == kSlides - 1) {
            state.PauseTiming();
            rig.live->stageSlide(0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TakePreview)->Unit(benchmark::kMicrosecond);

void BM_JumpToSlide(benchmark::State& state)
{
    Rig rig(LiveController::OutputMode::direct);
    int index = 0;
    for (auto _ : state) {
        rig.live->jumpToSlide(index);
        index = (index + 37) % kSlides;
    }
}
BENCHMARK(BM_JumpToSlide)->Unit(benchmark::kMicrosecond);

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::core);
