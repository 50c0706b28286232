// From a navigation call to the picture reaching the outputs, with a 300-slide
// song open: one TAKE-free step through the song in direct mode, and TAKE in
// preview/program mode. The outputs only count what they are handed.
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

using namespace vesperon;

namespace {

constexpr int kSlides = 300;

class CountingOutputs : public LiveOutputs {
public:
    void apply(const OutputState& state, bool) override
    {
        ++applied;
        benchmark::DoNotOptimize(state.slide.get());
    }
    void setCrossfadeDuration(double) override {}
    void configure(const OutputConfiguration&) override {}
    void removeOutput(quint32) override {}
    void removeAllOutputs() override {}
    bool hasOpenOutputs() const override { return true; }
    QList<AvailableScreen> availableScreens() const override { return {}; }
    std::optional<PlaybackPosition> mediaPlaybackPosition() const override { return std::nullopt; }
    bool isMediaPlaying() const override { return false; }
    void refreshFrameSource() override {}
    void prewarm(const QUrl&) override {}
    void setShowsShareWindow(bool) override {}
    void setShowsBroadcastWindow(bool) override {}
    void setSendsNDI(bool) override {}
    void setWebPage(const std::optional<QUrl>&) override {}
    void setWebPageSnapshotting(bool) override {}

    qint64 applied = 0;
};

LibraryItemPtr songItem()
{
    QList<SlideGroupPtr> groups;
    for (int g = 0; g < kSlides / 4; ++g) {
        QList<SlidePtr> slides;
        for (int i = 0; i < 4; ++i) {
            auto slide = std::make_shared<Slide>(QStringLiteral("s%1-%2").arg(g).arg(i), QString(), QString(),
                                                 QString(), true, RVColor::black, std::nullopt, QList<SlideElement>{});
            slide->addTextElement(QStringLiteral("주의 사랑 온 땅 위에\n영원토록 찬양해 %1").arg(g * 4 + i),
                                  RVRect3D{96, 540, 0, 1728, 400});
            slides.append(slide);
        }
        groups.append(std::make_shared<SlideGroup>(QStringLiteral("g%1").arg(g), QStringLiteral("후렴"),
                                                   RVColor::clear, slides));
    }
    auto song = std::make_shared<Song>(QStringLiteral("u"), QStringLiteral("긴 곡"), std::nullopt, std::nullopt,
                                       QSizeF(1920, 1080), CCLIInfo{}, groups, QList<SongArrangement>{},
                                       std::nullopt);
    auto item = std::make_shared<LibraryItem>(LibraryItemInfo{"long", QUrl(), "긴 곡"});
    item->loaded = song;
    return item;
}

struct Rig {
    explicit Rig(LiveController::OutputMode mode)
    {
        auto counting = std::make_unique<CountingOutputs>();
        outputs = counting.get();
        live = std::make_unique<LiveController>(std::move(counting));
        live->setOutputMode(mode);
        live->open(songItem());
    }
    CountingOutputs* outputs;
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

int main(int argc, char** argv)
{
    // The controller keeps its settings in QSettings: keep them out of the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VesperonBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
