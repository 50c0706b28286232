// From a navigation call to the picture reaching the outputs, with a 300-slide
// song open: one TAKE-free step through the song in direct mode, and TAKE in
// preview/program mode. The outputs only count what they are handed. Beside
// them, the two costs every step puts on the GUI thread for one slide: the
// copy that goes on air and the comparison that tells an output whether it
// must draw again.
#include "BenchMain.h"

#include <LiveKit/LiveController.h>
#include <LiveKit/Outputs/LiveOutputs.h>

#include <RenderKit/Outputs/OutputState.h>
#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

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

// A worship slide at its heaviest: two styled text boxes of several runs, a
// shaded band, a logo and background media.
SlidePtr richSlide()
{
    auto slide = std::make_shared<Slide>(
        QStringLiteral("rich"), QStringLiteral("후렴"), QStringLiteral("반복 두 번"), QString(), true, RVColor::black,
        MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/media/배경.mov"))), QList<SlideElement>{});
    slide->addShapeElement(RVRect3D{0, 700, 0, 1920, 380}, RVColor{0, 0, 0, 0.5});
    for (int box = 0; box < 2; ++box) {
        const TextElementPtr text = slide->addTextElement(QString(), RVRect3D{96, 540.0 + box * 200, 0, 1728, 180});
        QList<StyledRun> runs;
        for (int run = 0; run < 4; ++run)
            runs << StyledRun{
                QStringLiteral("주의 사랑 온 땅 위에 %1\n").arg(run),
                TextStyle{QStringLiteral("Noto Sans CJK KR"), 64.0 + run, RVColor{1, 1, 1, 1}, 1, 1, 0, 0}};
        text->runs = runs;
        text->setDrawsShadow(true);
        text->setDrawsStroke(true);
    }
    slide->addImageElement(QUrl::fromLocalFile(QStringLiteral("/media/로고.png")), RVRect3D{1700, 40, 0, 180, 90});
    return slide;
}

void BM_SlideOnAirCopy(benchmark::State& state)
{
    const SlidePtr slide = richSlide();
    for (auto _ : state) {
        std::shared_ptr<const Slide> copy = slide->snapshot();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SlideOnAirCopy)->Unit(benchmark::kMicrosecond);

// Two records of equal but distinct copies: the comparison reads every field.
void BM_OnAirSameSlide(benchmark::State& state)
{
    const SlidePtr slide = richSlide();
    OutputState before;
    before.slide = slide->snapshot();
    OutputState after;
    after.slide = slide->snapshot();
    for (auto _ : state) {
        bool same = after.showsSameSlide(before);
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_OnAirSameSlide)->Unit(benchmark::kMicrosecond);

} // namespace

[[maybe_unused]] const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::core);
