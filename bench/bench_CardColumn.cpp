// The right card column with all five cards pinned and open: the main-thread
// cost of one clock tick and of one status reading, each with the repaint it
// causes (target ≤ 1 ms each). The counters report how many widgets of each
// card repainted per iteration: only the card concerned should.
#include "BenchMain.h"
#include "LiveBenchFixtures.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <ServiceKit/Cards/PanelCard.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <Vesperon/Cards/ClockPanelView.h>
#include <Vesperon/Cards/RightCardColumn.h>
#include <Vesperon/Widgets/SectionCard.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

// The column is made of widgets, which need a QApplication; this initialiser runs before main()
// reads the choice.
const bool setUp = bench::use(bench::ApplicationKind::widgets);

// Counts paint events of every widget under one card.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // Returning false passes the event on, so the widget still paints and the cost of painting
    // stays in the measurement.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The column with everything it depends on, set up once and then shared by both benchmarks. Each
// of them calls resetCounts() before its loop and report() after it.
struct Column {
    Column()
    {
        // Set before the column is constructed, so it need not follow a later change.
        for (PanelCard card : PanelCards::allCases()) {
            PanelCards::setPinned(card, true);
            PanelCards::setExpanded(card, true);
        }
        live = std::make_unique<LiveController>(LiveOutputs::of(std::make_unique<bench::CountingOutputs>()));
        audio = std::make_unique<AudioEngine>();
        live->setMusicPlayer(audio.get());
        settings = std::make_unique<SettingsStore>();
        column = std::make_unique<RightCardColumn>(*live, settings.get());
        column->resize(380, 2400);
        // A hidden widget gets no paint events, so nothing would be counted without this.
        column->show();
        for (PanelCard card : PanelCards::allCases()) {
            auto* counter = new PaintCounter;
            // The column owns the counters; the hash below keeps plain pointers to them.
            counter->setParent(column.get());
            counters.insert(card, counter);
            QWidget* frame = column->card(card);
            frame->installEventFilter(counter);
            // The search goes through all levels, but finds only the widgets that exist now: one
            // created later would paint uncounted.
            for (QWidget* widget : frame->findChildren<QWidget*>())
                widget->installEventFilter(counter);
        }
        ClockState clock;
        clock.showsClock = clock.showsSeconds = clock.showsCountdown = true;
        clock.countdownTarget = QDateTime::currentDateTimeUtc().addSecs(600);
        live->setClock(clock);
        settle();
    }

    // The second pass picks up what the first one posted, such as repaints after a layout, so that
    // set-up work does not run into the first timed iteration.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void resetCounts()
    {
        // as_const keeps the loop from detaching the hash, which would copy it if it were shared.
        for (PaintCounter* counter : std::as_const(counters))
            counter->paints = 0;
    }
    // Called after the timing loop, when the iteration count is final. 500 paints in 250
    // iterations are reported as 2.
    void report(benchmark::State& state, PanelCard concerned)
    {
        int others = 0;
        for (auto it = counters.cbegin(); it != counters.cend(); ++it)
            if (it.key() != concerned)
                others += it.value()->paints;
        const double runs = double(state.iterations());
        state.counters["paints_card"] = counters.value(concerned)->paints / runs;
        state.counters["paints_others"] = others / runs;
    }

    // Members are destroyed in reverse order, so the column goes before the settings and the
    // controller it was given.
    std::unique_ptr<LiveController> live;
    std::unique_ptr<AudioEngine> audio;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<RightCardColumn> column;
    QHash<PanelCard, PaintCounter*> counters;
};

// Built on the first call, which comes from inside a benchmark, when the application object
// already exists.
Column& shown()
{
    static Column column;
    return column;
}

void BM_ClockTick(benchmark::State& state)
{
    Column& column = shown();
    auto* clock = column.column->findChild<ClockPanelView*>();
    QDateTime now = QDateTime::currentDateTimeUtc();
    column.resetCounts();
    for (auto _ : state) {
        // The time is simulated: each iteration is one second later however fast the loop runs, so
        // the seconds shown change every time.
        now = now.addSecs(1);
        clock->tick(now);
        // Widgets repaint from the event loop, so this call brings the repaint into the measured
        // time.
        QCoreApplication::processEvents();
    }
    column.report(state, PanelCard::clock);
}
BENCHMARK(BM_ClockTick)->Unit(benchmark::kMicrosecond);

void BM_StatusReading(benchmark::State& state)
{
    Column& column = shown();
    // Starts from the controller's present reading, so fields not set below keep their values.
    SystemLoad load = column.live->systemLoad();
    column.resetCounts();
    int step = 0;
    for (auto _ : state) {
        // A new reading each second: the processor share and memory move.
        load.cpuFraction = 0.2 + 0.01 * (step % 40);
        // Memory runs from 400 to 496 MiB in 97 steps and the processor share from 0.20 to 0.59 in
        // 40, so two readings in a row always differ. The shift by 20 turns MiB into bytes.
        load.memoryBytes = std::uint64_t(400 + step % 97) << 20;
        // Widened before the shift, because 16 << 30 does not fit in a 32-bit int.
        load.physicalBytes = std::uint64_t(16) << 30;
        ++step;
        column.live->receiveSystemLoad(load);
        QCoreApplication::processEvents();
    }
    column.report(state, PanelCard::status);
}
BENCHMARK(BM_StatusReading)->Unit(benchmark::kMicrosecond);

} // namespace
