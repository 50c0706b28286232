// The slide grid view on the pointer path: a slide drag across a 300-slide
// song in 20 groups with pointer events at 60 Hz, each frame the reflow, the
// layout and the paint of the visible rows (target p99 ≤ 16.7 ms); a full
// repaint of the visible grid and one scroll step with its repaint (targets
// ≤ 8 ms). A group block dragged at 60 Hz with the other blocks springing
// aside, per frame (target p99 ≤ 16.7 ms). Thumbnails are warm, as they are once the song has been shown.
#include "BenchMain.h"
#include "LiveBenchFixtures.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/SlideGrid/SlideThumbnailSource.h>
#include <Vesperon/SlideGrid/SlideArea.h>
#include <SongKit/Model/Song.h>
#include <Vesperon/SlideGrid/SlideGridView.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::widgets);

// A song of 300 slides in 20 groups of 15, open in a slide area on screen.
struct Shown {
    Shown()
    {
        live = std::make_unique<LiveController>(LiveOutputs::of(std::make_unique<bench::CountingOutputs>()));
        const LibraryItemPtr item = bench::longSongItem(300);
        // 20 groups of 15: the fixture's groups of four, joined.
        QList<SlideGroupPtr> groups;
        for (const SlideGroupPtr& group : item->loaded->groups) {
            if (groups.isEmpty() || groups.last()->slides.size() == 15)
                groups.append(std::make_shared<SlideGroup>(group->uuid, QStringLiteral("%1절").arg(groups.size() + 1),
                                                           RVColor{0.2, 0.4, 0.8, 1}, QList<SlidePtr>{}));
            groups.last()->slides.append(group->slides);
        }
        item->loaded->groups = groups;
        live->open(item);
        area = std::make_unique<SlideArea>(
            *live, std::make_unique<SlideThumbnailCache>(false, std::make_shared<RendererThumbnailSource>()));
        area->resize(1000, 800);
        area->show();
        QCoreApplication::processEvents();
        // Every row drawn once, so every thumbnail is made before measuring.
        QScrollBar* bar = grid().verticalScrollBar();
        for (int y = 0; y <= bar->maximum(); y += 200) {
            bar->setValue(y);
            grid().viewport()->repaint();
        }
        bar->setValue(0);
        QCoreApplication::processEvents();
    }

    SlideGridView& grid() const { return area->grid(); }

    std::unique_ptr<LiveController> live;
    std::unique_ptr<SlideArea> area;
};

Shown& shown()
{
    // Never destroyed: its widgets must not outlive the application object.
    static Shown* instance = new Shown;
    return *instance;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(p * double(values.size()))));
}

void BM_SlideDragFrame(benchmark::State& state)
{
    Shown& s = shown();
    SlideGridView& grid = s.grid();
    SlideGridDrags& drags = grid.drags();
    const QRectF start = *grid.cellRect({std::nullopt, 1});
    const QPointF grab(start.width() / 2, start.height() / 2);
    const double width = grid.viewport()->width();
    const double height = grid.viewport()->height();
    std::vector<double> frames;
    int step = 0;
    drags.dragSlides(std::nullopt, std::nullopt, 1, false, grab);
    QElapsedTimer timer;
    for (auto _ : state) {
        // A pointer sweeping the visible grid at 60 Hz, about 12 points a frame.
        const double t = step++ * 12.0;
        const QPointF pointer(24 + std::fmod(t, width - 48), 20 + std::fmod(t / 7, height - 40));
        timer.start();
        drags.dragSlides(std::nullopt, std::nullopt, 1, false, pointer - start.topLeft());
        grid.viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    drags.dragSlides(std::nullopt, std::nullopt, 1, true, QPointF(-1000, -1000));
    // The release at nowhere puts everything back; no edit was made.
    s.area->controller().reflow().reset();
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["p50_ms"] = percentile(frames, 0.5);
}
BENCHMARK(BM_SlideDragFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_GroupDragFrame(benchmark::State& state)
{
    // A group block dragged up and down the song at 60 Hz: every frame the
    // pointer's track, the other blocks' spring, the headers placed and the
    // visible rows painted, on a clock that moves 16.7 ms a frame.
    Shown& s = shown();
    SlideGridView& grid = s.grid();
    SlideGridController& controller = s.area->controller();
    double now = 0;
    grid.motion().setClock([&now] { return now; });
    // The first block: only blocks on screen have frames to drag.
    const SlideGroupPtr dragged = s.live->openDocument()->groups.at(0);
    std::vector<double> frames;
    int step = 0;
    controller.groupPointerY = 0;
    grid.drags().dragGroup(dragged, std::nullopt, false);
    if (!controller.groupReorder().dragging()) {
        state.SkipWithError("the group drag did not begin");
        return;
    }
    QElapsedTimer timer;
    for (auto _ : state) {
        // Down past the next block and back, about 12 points a frame.
        const double t = std::fmod(step++ * 12.0, 1200.0);
        now += 1000.0 / 60;
        controller.groupPointerY = t < 600 ? t : 1200 - t;
        timer.start();
        grid.drags().dragGroup(dragged, std::nullopt, false);
        grid.stepMotion();
        grid.viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Let go where it started: the song is not edited.
    controller.groupPointerY = 0;
    grid.drags().dragGroup(dragged, std::nullopt, false);
    grid.drags().dragGroup(dragged, std::nullopt, true);
    QCoreApplication::processEvents();
    grid.motion().setClock({});
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["p50_ms"] = percentile(frames, 0.5);
}
BENCHMARK(BM_GroupDragFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_FullRepaint(benchmark::State& state)
{
    SlideGridView& grid = shown().grid();
    std::vector<double> frames;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        grid.viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["p99_ms"] = percentile(frames, 0.99);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ScrollStep(benchmark::State& state)
{
    SlideGridView& grid = shown().grid();
    QScrollBar* bar = grid.verticalScrollBar();
    std::vector<double> frames;
    QElapsedTimer timer;
    int direction = 1;
    for (auto _ : state) {
        if (bar->value() + 40 * direction > bar->maximum() || bar->value() + 40 * direction < 0)
            direction = -direction;
        timer.start();
        bar->setValue(bar->value() + 40 * direction);
        grid.viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["p99_ms"] = percentile(frames, 0.99);
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
