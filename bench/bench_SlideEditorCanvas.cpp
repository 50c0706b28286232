// The slide editor canvas while a box is dragged: one pointer move and the
// repaint it causes, with 20 text boxes (fitted, shadowed, outlined) in a
// 1400 by 900 view at zoom 0.25, 1 and 8 (target: p99 ≤ 16.7 ms, a frame at
// 60 Hz), and the hit test and snap of one pointer event (target ≤ 50 µs).
#include "BenchMain.h"

#include <ServiceKit/Editor/SlideEditorCanvas.h>

#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace vesperon;

namespace {

// Both benchmarks build the same 20-box slide, select and press the box at index 6, then send
// drags that stay within a 40 by 25 point patch beside the press. One times each move with its
// paint into an image and takes a percentile from its own samples; the other pairs each move with
// a hit test and paints nothing. The order is view size, slide, selection, press, because the
// press point comes from the box's frame in view coordinates.
const bool setUp = bench::use(bench::ApplicationKind::gui);

SlidePtr crowdedSlide()
{
    auto slide = std::make_shared<Slide>(QStringLiteral("crowded"), QString(), QString(), QString(), true,
                                         RVColor::black, std::nullopt, QList<SlideElement>{});
    for (int i = 0; i < 20; ++i) {
        // Five columns by four rows: box 6 falls in column 1, row 1, at x 410, y 300. The steps of
        // 370 and 260 leave gaps of 30 and 40 between boxes.
        const double x = 40 + (i % 5) * 370;
        const double y = 40 + (i / 5) * 260;
        const TextElementPtr box = slide->addTextElement(
            QStringLiteral("주 하나님 지으신 모든 세계 내 마음 속에 그리어 볼 때 하늘의 별 울려 퍼지는 뇌성 %1").arg(i),
            RVRect3D{x, y, 0, 340, 220});
        box->setPointSize(64);
        box->setDrawsShadow(true);
        box->setDrawsStroke(true);
        box->adjustsHeightToFit = true;
    }
    return slide;
}

void dragRepaint(benchmark::State& state)
{
    // Benchmark arguments are whole numbers, so the zoom travels as a percentage: 25 becomes 0.25.
    const double zoom = double(state.range(0)) / 100;
    SlideEditorCanvas canvas;
    canvas.setViewSize(QSizeF(1400, 900));
    canvas.setZoom(zoom);
    canvas.setSlide(crowdedSlide());
    canvas.setShowsGrid(true);
    const TextElementPtr pressed = canvas.slide()->textElements().at(6);
    canvas.select(pressed);
    const QPointF start = canvas.viewRect(canvas.displayFrame(*pressed)).center();
    canvas.mouseDown({start, 0, 1});
    QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frameMs;
    int step = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        ++step;
        // Offsets count from the fixed press point, so moves never add up: step 41 gives (1, 23).
        canvas.mouseDragged({start + QPointF(step % 40, (step * 3) % 25), 0, 1});
        QPainter painter(&image);
        canvas.paint(painter);
        painter.end();
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    canvas.mouseUp();
    std::sort(frameMs.begin(), frameMs.end());
    // With 300 samples the index is 297, the 298th smallest; the min keeps it inside the vector.
    if (!frameMs.empty())
        state.counters["p99_ms"] = frameMs[std::min(frameMs.size() - 1, size_t(double(frameMs.size()) * 0.99))];
}
BENCHMARK(dragRepaint)->Arg(25)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(300);

void hitTestAndSnap(benchmark::State& state)
{
    SlideEditorCanvas canvas;
    canvas.setViewSize(QSizeF(1400, 900));
    canvas.setSlide(crowdedSlide());
    const TextElementPtr pressed = canvas.slide()->textElements().at(6);
    canvas.select(pressed);
    const QPointF start = canvas.viewRect(canvas.displayFrame(*pressed)).center();
    canvas.mouseDown({start, 0, 1});
    int step = 0;
    for (auto _ : state) {
        ++step;
        const QPointF at = start + QPointF(step % 40, (step * 3) % 25);
        // Keeps the compiler from dropping a hit test whose result is not used.
        benchmark::DoNotOptimize(canvas.elementAt(at));
        canvas.mouseDragged({at, 0, 1});
    }
    canvas.mouseUp();
}
BENCHMARK(hitTestAndSnap)->Unit(benchmark::kMicrosecond);

} // namespace
