// The shipped Bible text: reading the whole of it off the GUI thread (wall
// time, resident memory added, the longest turn of the GUI thread's event loop
// meanwhile, which is where the result is handed over), and the work of one
// keystroke in the Bible sheet (parse, select, count slides).

#include "BenchMain.h"

#include <Platform/Processes/ProcessUsage.h>
#include <ServiceKit/Bible/BibleLibrary.h>
#include <SongKit/Bible/Bible.h>
#include <SongKit/Bible/BibleSlides.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

const bool setUp = bench::use(bench::ApplicationKind::core);

const QString resources = QStringLiteral(VESPERON_RESOURCES_DIR);

void loadWholeText(benchmark::State& state)
{
    double longestTurnMs = 0;
    double residentMB = 0;
    for (auto _ : state) {
        const std::uint64_t before = ProcessUsage::read().value_or(ProcessUsage::Reading{}).residentBytes;
        BibleLibrary library(ResourceLocator({resources}));
        QElapsedTimer turn;
        library.load();
        while (!library.krv() && library.isLoading()) {
            turn.start();
            QCoreApplication::processEvents();
            longestTurnMs = std::max(longestTurnMs, double(turn.nsecsElapsed()) / 1e6);
            QThread::msleep(1);
        }
        if (!library.krv()) {
            state.SkipWithError("the Bible text did not load");
            return;
        }
        const std::uint64_t after = ProcessUsage::read().value_or(ProcessUsage::Reading{}).residentBytes;
        residentMB = std::max(residentMB, double(after > before ? after - before : 0) / 1e6);
    }
    // The turn that takes the result over is the longest; the worker runs meanwhile.
    state.counters["longest_gui_turn_ms"] = longestTurnMs;
    state.counters["resident_added_MB"] = residentMB;
}

const Bible& wholeText()
{
    static const Bible bible = Bible::fromFile(resources + u"/Bible/krv.json"_s);
    return bible;
}

void keystroke(benchmark::State& state, const QString& typed)
{
    const Bible& bible = wholeText();
    qsizetype slides = 0;
    for (auto _ : state) {
        const std::optional<BibleReference> reference = BibleReference::parse(typed);
        const QList<Bible::Verse> verses = reference ? bible.verses(*reference) : QList<Bible::Verse>();
        slides = BibleSlides::slideCount(verses, 90);
        benchmark::DoNotOptimize(slides);
    }
    state.counters["slides"] = double(slides);
}

} // namespace

BENCHMARK(loadWholeText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(keystroke, psalm119, u"시 119"_s)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keystroke, genesis1to50, u"창 1-50"_s)->Unit(benchmark::kMicrosecond);
