// One edit of the open song through the whole editing cycle, with its undo
// snapshot (the complete song encoded), on a 300-slide song: the quick lyric
// edit, whose save is deferred (the autosave timer never fires here, so no
// file work is measured), and one undo, which decodes a snapshot and rebuilds
// the lists. Target: an edit under 2 ms.
#include <LiveKit/LiveController.h>
#include <LiveKit/LiveOutputs.h>
#include <LiveKit/OpenSongEditor.h>
#include <LiveKit/SongEdits.h>

#include <RenderKit/OutputState.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Values/CCLIInfo.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

constexpr int kSlides = 300;

class SilentOutputs : public LiveOutputs {
public:
    void apply(const OutputState&, bool) override {}
    void setCrossfadeDuration(double) override {}
    void removeOutput(quint32) override {}
    bool hasOpenOutputs() const override { return true; }
    std::optional<PlaybackPosition> mediaPlaybackPosition() const override { return std::nullopt; }
    bool isMediaPlaying() const override { return false; }
    void refreshFrameSource() override {}
    void prewarm(const QUrl&) override {}
    void setShowsShareWindow(bool) override {}
    void setShowsBroadcastWindow(bool) override {}
    void setSendsNDI(bool) override {}
    void setWebPage(const std::optional<QUrl>&) override {}
    void setWebPageSnapshotting(bool) override {}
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
        groups.append(
            std::make_shared<SlideGroup>(QStringLiteral("g%1").arg(g), QStringLiteral("후렴"), RVColor::clear, slides));
    }
    auto song = std::make_shared<Song>(QStringLiteral("u"), QStringLiteral("긴 곡"), std::nullopt, std::nullopt,
                                       QSizeF(1920, 1080), CCLIInfo{}, groups, QList<SongArrangement>{}, std::nullopt);
    auto item = std::make_shared<LibraryItem>(LibraryItemInfo{"long", QUrl(), "긴 곡"});
    item->loaded = song;
    return item;
}

struct Rig {
    Rig()
    {
        live = std::make_unique<LiveController>(std::make_unique<SilentOutputs>());
        live->open(songItem());
    }
    std::unique_ptr<LiveController> live;
};

void BM_QuickEditWithUndoSnapshot(benchmark::State& state)
{
    Rig rig;
    int n = 0;
    for (auto _ : state) {
        rig.live->edits().setSlideLyrics(QStringLiteral("고친 가사 %1").arg(n++), 150);
        benchmark::DoNotOptimize(rig.live->editing().canUndo());
    }
}
BENCHMARK(BM_QuickEditWithUndoSnapshot)->Unit(benchmark::kMicrosecond);

void BM_UndoEdit(benchmark::State& state)
{
    Rig rig;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.live->edits().setSlideLyrics(QStringLiteral("고친 가사 %1").arg(n++), 150);
        state.ResumeTiming();
        rig.live->editing().undo();
    }
}
BENCHMARK(BM_UndoEdit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The controller keeps its settings in QSettings and its backups in the
    // data folder: keep both out of the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VesperonBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
