// The slide editor sheet: the slide list filling 200 thumbnails rendered in
// the background, with the longest stall of the GUI thread meanwhile (target:
// none over 16 ms), and one inspector slider movement — the box changed and
// the canvas repainted (target: p99 ≤ 16.7 ms, a frame at 60 Hz).
#include "BenchMain.h"
#include "LiveBenchFixtures.h"

#include <ServiceKit/Editor/InspectorBox.h>
#include <ServiceKit/Editor/SlideEditorModel.h>
#include <ServiceKit/Templates/GroupPresetStore.h>

#include <LiveKit/LiveController.h>
#include <Vesperon/Editor/SlideEditorCanvasView.h>
#include <Vesperon/Editor/SlideEditorView.h>
#include <Vesperon/Editor/SlideListView.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace vesperon;

namespace {

// Two benchmarks show the whole editor sheet at 1392 by 852 on a live controller with a generated
// song open. The first builds a new sheet each iteration and turns the event loop by hand until
// every slide has a thumbnail, keeping the longest turn. The second keeps one sheet, selects the
// first text box, and times model edits together with a synchronous canvas render. Controller and
// preset store are declared before the view that is given them, so they are destroyed after it.
const bool setUp = bench::use(bench::ApplicationKind::widgets);

std::unique_ptr<LiveController> liveWithSong(int slides)
{
    auto live = std::make_unique<LiveController>(LiveOutputs::of(std::make_unique<bench::CountingOutputs>()));
    live->openNow(bench::longSongItem(slides));
    live->setEditingSlideIndex(0);
    return live;
}

void listFills200Thumbnails(benchmark::State& state)
{
    // Declared outside the loop, so the counter reports the worst turn of all iterations, not of
    // the last.
    double worstStallMs = 0;
    for (auto _ : state) {
        const auto live = liveWithSong(200);
        GroupPresetStore presets;
        SlideEditorView view(*live, &presets);
        view.resize(1392, 852);
        view.show();
        QCoreApplication::processEvents();
        const auto& slides = live->openSlides();
        // A thumbnail version of 0 counts as not yet drawn, and the check stops at the first such
        // slide.
        const auto allDrawn = [&] {
            for (const LiveController::OpenSlide& entry : slides) {
                if (view.model().thumbnails().version(entry.slide->uuid) == 0)
                    return false;
            }
            return true;
        };
        // The operator scrolls through the list while its pictures arrive; the
        // gap between two turns of the event loop is the stall.
        QScrollBar* bar = view.slideList()->scrollArea()->verticalScrollBar();
        QElapsedTimer clock;
        clock.start();
        qint64 previous = clock.elapsed();
        QElapsedTimer deadline;
        deadline.start();
        int step = 0;
        while (!allDrawn() && deadline.elapsed() < 60000) {
            // Scrolls 40 further each turn and then stays at the end of the list while the
            // remaining pictures arrive.
            bar->setValue(std::min(bar->maximum(), step++ * 40));
            // Paints at once instead of queuing an update, so the painting falls within the turn
            // being measured.
            view.slideList()->content()->repaint();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = clock.elapsed();
            worstStallMs = std::max(worstStallMs, double(now - previous));
            previous = now;
        }
        // The loop also ends on the deadline, so this second check tells a timeout from a finished
        // list.
        if (!allDrawn())
            state.SkipWithError("thumbnails did not all arrive within a minute");
    }
    state.counters["worst_stall_ms"] = worstStallMs;
}
BENCHMARK(listFills200Thumbnails)->Unit(benchmark::kMillisecond)->Iterations(3);

void sliderMovement(benchmark::State& state)
{
    const auto live = liveWithSong(8);
    GroupPresetStore presets;
    SlideEditorView view(*live, &presets);
    view.resize(1392, 852);
    view.show();
    QCoreApplication::processEvents();
    SlideEditorModel& model = view.model();
    model.setSelection(live->openSlides().at(0).slide->textElements().first());
    SlideEditorCanvasView* canvas = view.canvasView();
    QPixmap frame(canvas->size());
    model.beginSliderDrag();
    std::vector<double> frameMs;
    int step = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        // Sweeps from -200 to 199 in steps of 7 and wraps: step 57 gives 199, step 58 gives -194.
        // No value repeats within 300 iterations, so each movement sets a new x.
        const double x = double((step++ * 7) % 400 - 200);
        model.sliderMoved([x](TextElement& element) {
            InspectorBox::applyBoxEdit(element, QSizeF(1920, 1080), std::nullopt, {InspectorBox::Side::x, x});
        });
        // Renders directly into the pixmap, so the sample includes the drawing without waiting for
        // a paint event.
        canvas->render(&frame);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    std::sort(frameMs.begin(), frameMs.end());
    if (!frameMs.empty())
        state.counters["p99_ms"] = frameMs[std::min(frameMs.size() - 1, size_t(double(frameMs.size()) * 0.99))];
}
BENCHMARK(sliderMovement)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
