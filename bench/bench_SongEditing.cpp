// One edit of the open song through the whole editing cycle, with its undo
// snapshot (the complete song encoded), on a 300-slide song: the quick lyric
// edit, whose save is deferred (the autosave timer never fires here, so no
// file work is measured), and one undo, which decodes a snapshot and rebuilds
// the lists. Target: an edit under 2 ms.
#include "BenchMain.h"

#include <LiveKit/LiveController.h>
#include <LiveKit/Outputs/LiveOutputs.h>

#include <RenderKit/Outputs/OutputState.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Values/CCLIInfo.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "LiveBenchFixtures.h"

using namespace vesperon;

namespace {

constexpr int kSlides = 300;

struct Rig {
    Rig()
    {
        live = std::make_unique<LiveController>(LiveOutputs::of(std::make_unique<bench::CountingOutputs>()));
        live->open(bench::longSongItem(kSlides));
    }
    std::unique_ptr<LiveController> live;
};

void BM_QuickEditWithUndoSnapshot(benchmark::State& state)
{
    Rig rig;
    int n = 0;
    for (auto _ : state) {
        rig.live->setSlideLyrics(QStringLiteral("고친 가사 %1").arg(n++), 150);
        benchmark::DoNotOptimize(rig.live->canUndo());
    }
}
BENCHMARK(BM_QuickEditWithUndoSnapshot)->Unit(benchmark::kMicrosecond);

void BM_UndoEdit(benchmark::State& state)
{
    Rig rig;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.live->setSlideLyrics(QStringLiteral("고친 가사 %1").arg(n++), 150);
        state.ResumeTiming();
        rig.live->undo();
    }
}
BENCHMARK(BM_UndoEdit)->Unit(benchmark::kMicrosecond);

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::core);
