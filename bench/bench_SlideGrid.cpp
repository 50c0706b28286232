// The slide grid's hot paths: filling the visible cells of a 300-slide song
// from a cold thumbnail cache with the real renderer (time to the last picture
// and main-thread CPU per delivered picture, target ≤ 0.3 ms), and one pointer
// event of a grouped drag over 300 slides in 20 groups (target ≤ 100 µs) with
// the heap measured over 10,000 events.
#include "BenchMain.h"

#include <ServiceKit/SlideGrid/SlideReflow.h>
#include <ServiceKit/SlideGrid/SlideThumbnailCache.h>

#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

using namespace vesperon;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::gui);

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QList<SlidePtr> lyricSlides(int count)
{
    QList<SlidePtr> slides;
    for (int i = 0; i < count; ++i) {
        auto slide = std::make_shared<Slide>(QStringLiteral("slide-%1").arg(i), QString(), QString(), QString(), true,
                                             RVColor::black, std::nullopt, QList<SlideElement>{});
        slide->addTextElement(QStringLiteral("주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때 %1").arg(i),
                              RVRect3D{96, 540, 0, 1728, 400});
        slides << slide;
    }
    return slides;
}

// Asks for `visible` cells at 240 points (480-pixel thumbnails), answering
// every change as a cell would, until all of them have a picture.
void fill(benchmark::State& state, int visible)
{
    const QList<SlidePtr> slides = lyricSlides(300);
    double cpuPerPicture = 0;
    double lastPictureMs = 0;
    for (auto _ : state) {
        SlideThumbnailCache cache(true);
        cache.setCellWidth(240);
        int delivered = 0;
        QObject::connect(&cache, &SlideThumbnailCache::thumbnailChanged, &cache, [&](const QString& key) {
            const int index = key.section(u'-', 1).toInt();
            if (cache.displayImage(*slides.at(index), key, QSizeF(1920, 1080)))
                ++delivered;
        });
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadCpuMs();
        for (int i = 0; i < visible; ++i)
            cache.displayImage(*slides.at(i), slides.at(i)->uuid, QSizeF(1920, 1080));
        while (delivered < visible)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        lastPictureMs = clock.nsecsElapsed() / 1e6;
        cpuPerPicture = (threadCpuMs() - cpuBefore) / visible;
        state.SetIterationTime(lastPictureMs / 1e3);
    }
    state.counters["last_picture_ms"] = lastPictureMs;
    state.counters["gui_ms_per_picture"] = cpuPerPicture;
}

void BM_FillVisibleCells(benchmark::State& state)
{
    fill(state, 40);
}
BENCHMARK(BM_FillVisibleCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FillWholeSong(benchmark::State& state)
{
    fill(state, 300);
}
BENCHMARK(BM_FillWholeSong)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// 300 slides in 20 named groups of 15, 4 columns of 220 × 124 with headers.
SlideReflow::Plan songPlan()
{
    SlideReflow::Plan plan;
    for (int g = 0; g < 20; ++g) {
        GridReflowLayout::Group group{QStringLiteral("group-%1").arg(g), g % 3 != 0, {}};
        for (int s = 0; s < 15; ++s)
            group.slides << g * 15 + s;
        plan.groups << group;
    }
    plan.metrics = GridReflowLayout::Metrics{4, QSizeF(220, 124), true, {}, 26};
    plan.anchorIndex = 17;
    plan.anchorFrame = QRectF(300, 400, 220, 124);
    return plan;
}

// The pointer sweeps across the grid in 25-point steps: most events stay
// within one insertion point, some show a new preview.
void BM_GroupedDragEvent(benchmark::State& state)
{
    SlideReflow reflow;
    const SlideReflow::Plan plan = songPlan();
    reflow.begin({}, std::nullopt, {17, 18, 40}, plan);
    const double height = 4000;
    std::vector<QPointF> path;
    for (double y = 0; y < height; y += 60) {
        for (double x = 0; x < 1000; x += 25)
            path.emplace_back(x, y);
    }
    size_t step = 0;
    int changes = 0;
    for (auto _ : state) {
        changes += reflow.moveGroup(path[step]);
        step = (step + 1) % path.size();
    }
    state.counters["preview_changes"] = benchmark::Counter(changes, benchmark::Counter::kAvgIterations);

    // Heap in use after a warm-up and after 10,000 more events.
    for (int i = 0; i < 2000; ++i, step = (step + 1) % path.size())
        reflow.moveGroup(path[step]);
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 10000; ++i, step = (step + 1) % path.size())
        reflow.moveGroup(path[step]);
    const size_t after = mallinfo2().uordblks;
    state.counters["heap_growth_bytes"] = double(after) - double(before);
}
BENCHMARK(BM_GroupedDragEvent)->Unit(benchmark::kMicrosecond);

// Every event shows a new preview: the pointer jumps between two insertion
// points in different groups (place, target, apply and the new offsets each time).
void BM_GroupedDragPreviewChange(benchmark::State& state)
{
    SlideReflow reflow;
    reflow.begin({}, std::nullopt, {17, 18, 40}, songPlan());
    const QPointF points[] = {QPointF(320, 470), QPointF(320, 2600)};
    int changes = 0;
    size_t step = 0;
    for (auto _ : state)
        changes += reflow.moveGroup(points[step++ % 2]);
    state.counters["preview_changes"] = benchmark::Counter(changes, benchmark::Counter::kAvgIterations);
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 10000; ++i)
        reflow.moveGroup(points[step++ % 2]);
    state.counters["heap_growth_bytes"] = double(mallinfo2().uordblks) - double(before);
}
BENCHMARK(BM_GroupedDragPreviewChange)->Unit(benchmark::kMicrosecond);

} // namespace
