// The media bin over 5,000 store items: what one change costs the GUI thread
// before the bin can draw again (the tab filter with the custom order, each
// sort mode, a search), and what an arriving duration costs it.
// Targets: each recomputation ≤ 16.7 ms at p99 (aim 8 ms); ≤ 0.2 ms per
// arriving duration. The recomputations report the median and the 99th
// percentile of their iterations as counters (p50_ms, p99_ms); run with
// --benchmark_min_time=2 or more for a p99 over enough samples.

#include "BenchMain.h"
#include "LiveBenchFixtures.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <ServiceKit/MediaBin/MediaBinState.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

using namespace vesperon;

namespace {

constexpr int itemCount = 5'000;

// Milliseconds per iteration, for the percentiles the mean hides: one slow
// recomputation among fast ones is a visible stutter.
class Samples {
public:
    void start() { m_timer.start(); }
    void stop() { m_ms.push_back(double(m_timer.nsecsElapsed()) / 1e6); }

    void report(benchmark::State& state, const std::string& prefix = {})
    {
        if (m_ms.empty())
            return;
        std::sort(m_ms.begin(), m_ms.end());
        state.counters[prefix + "p50_ms"] = at(0.50);
        state.counters[prefix + "p99_ms"] = at(0.99);
    }

private:
    double at(double fraction) const
    {
        const auto index = std::size_t(fraction * double(m_ms.size() - 1) + 0.5);
        return m_ms[std::min(index, m_ms.size() - 1)];
    }

    QElapsedTimer m_timer;
    std::vector<double> m_ms;
};

struct BinFixture {
    BinFixture()
    {
        MediaLibrary::ensureStoreExists();
        const QStringList stems{"찬양 배경", "Intro", "예배 영상", "사진", "Worship Loop"};
        const QStringList extensions{"mp4", "mov", "jpg", "png", "mp3"};
        const QList<MediaShelf> shelves = MediaShelves::allCases();
        for (int i = 0; i < itemCount; ++i) {
            const QString ext = extensions[i % extensions.size()];
            const MediaShelf shelf = ext == u"mp3" ? MediaShelf::audio : shelves[i % 3];
            QFile file(MediaLibrary::storeSubfolder(shelf).toLocalFile() +
                       QStringLiteral("/%1 %2.%3").arg(stems[i % stems.size()]).arg(i).arg(ext));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(i % 97 + 1, 'x'));
        }
        library.loadFolders();
        QElapsedTimer waited;
        waited.start();
        while ((library.isScanning() || library.items().size() < itemCount) && waited.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        MediaBinState::Parts parts;
        parts.order = std::make_unique<MediaOrderStore>(QUrl::fromLocalFile(dir.filePath("media-order.json")));
        // Durations land at once, so the benchmark measures the bin, not the probe.
        parts.durations = std::make_unique<MediaDurations>([](const MediaItem& item) {
            QPromise<std::optional<double>> promise;
            promise.start();
            promise.addResult(std::optional<double>(double(item.fileSize)));
            promise.finish();
            return promise.future();
        });
        state = std::make_unique<MediaBinState>(library, *live, playlists, std::move(parts));
        state->prewarm = [](const QList<QUrl>&) { return QFuture<void>(); };
        // A stored custom order for every tab: every other item, reversed.
        for (const MediaBinTab tab : MediaBinTabs::table.values()) {
            state->setTab(tab);
            QStringList ids;
            const QList<MediaItem>& shown = state->shownItems();
            for (qsizetype i = shown.size() - 1; i >= 0; i -= 2)
                ids.append(shown.at(i).id);
            state->mediaOrder().setOrder(ids, state->orderKey());
        }
    }

    QTemporaryDir dir;
    MediaLibrary library;
    MediaPlaylists playlists{QUrl::fromLocalFile(dir.filePath("media-playlists.json"))};
    std::unique_ptr<LiveController> live =
        std::make_unique<LiveController>(LiveOutputs::of(std::make_unique<bench::CountingOutputs>()));
    std::unique_ptr<MediaBinState> state;
};

BinFixture& fixture()
{
    static BinFixture made;
    return made;
}

// Switching between the two largest tabs recomputes the filtered, custom-ordered list.
void BM_TabFilterAndCustomOrder(benchmark::State& state)
{
    MediaBinState& bin = *fixture().state;
    bin.setSortRaw(QStringLiteral("custom"));
    bool flip = false;
    Samples samples;
    for (auto _ : state) {
        samples.start();
        bin.setTab(flip ? MediaBinTab::background : MediaBinTab::image);
        flip = !flip;
        benchmark::DoNotOptimize(bin.shownItems().size());
        samples.stop();
    }
    samples.report(state);
}

void BM_SortMode(benchmark::State& state)
{
    MediaBinState& bin = *fixture().state;
    const MediaSort sort = MediaSort(state.range(0));
    bin.setTab(MediaBinTab::background);
    if (sort == MediaSort::duration) {
        bin.durations().prefetch(bin.shownItems());
        while (bin.durations().isPrefetching())
            QCoreApplication::processEvents();
    }
    bool descending = false;
    bin.setSortRaw(MediaSorts::table.word(sort));
    // The choice is stored off the GUI thread; what storing it still costs the
    // GUI thread (stored_) is timed apart from the recomputation.
    Samples stored;
    Samples samples;
    for (auto _ : state) {
        stored.start();
        bin.setSortDescending(descending = !descending);
        stored.stop();
        samples.start();
        benchmark::DoNotOptimize(bin.shownItems().size());
        samples.stop();
    }
    samples.report(state);
    stored.report(state, "stored_");
    state.SetLabel(MediaSorts::table.word(sort).toStdString());
    bin.setSortRaw(QStringLiteral("custom"));
    bin.setSortDescending(false);
}

void BM_Search(benchmark::State& state)
{
    MediaBinState& bin = *fixture().state;
    bin.setTab(MediaBinTab::background);
    const QStringList queries{QStringLiteral("ㅊㅇ"), QStringLiteral("loop 1"), QStringLiteral("예배")};
    int next = 0;
    Samples samples;
    for (auto _ : state) {
        samples.start();
        bin.media().setSearchQuery(queries[next++ % queries.size()]);
        benchmark::DoNotOptimize(bin.shownItems().size());
        samples.stop();
    }
    samples.report(state);
    bin.media().setSearchQuery(QString());
}

// GUI-thread time per arriving duration: a prefetch over 200 new clips whose
// reads are already done, so what is measured is the recording of each.
void BM_DurationArrival(benchmark::State& state)
{
    QList<MediaItem> clips;
    for (int i = 0; i < 200; ++i) {
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/clip %1.mp4").arg(i));
        clips.append(MediaItem{url.toLocalFile(), url, QStringLiteral("clip %1").arg(i), MediaCue::Kind::video, i, {}});
    }
    for (auto _ : state) {
        MediaDurations durations([](const MediaItem& item) {
            QPromise<std::optional<double>> promise;
            promise.start();
            promise.addResult(std::optional<double>(double(item.fileSize + 1)));
            promise.finish();
            return promise.future();
        });
        bool done = false;
        durations.prefetch(clips, [&done] { done = true; });
        while (!done)
            QCoreApplication::processEvents();
    }
    // Seconds per duration, from the time per iteration of 200 arrivals.
    state.counters["per_duration"] = benchmark::Counter(
        double(clips.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_TabFilterAndCustomOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortMode)->DenseRange(int(MediaSort::name), int(MediaSort::duration))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurationArrival)->Unit(benchmark::kMillisecond);

static const bool setUp = bench::use(bench::ApplicationKind::core, {}, [] {
    QCoreApplication::setOrganizationName(QStringLiteral("VesperonBench"));
    QCoreApplication::setApplicationName(QStringLiteral("MediaBin"));
});
