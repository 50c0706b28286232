/*
 * Covers how playback, processor load and heat are graded, and how SystemLoadMeter produces the
 * load figures in the first place. The grading tests feed fixed values to OutputHealths, which
 * rates each source by itself and then takes the worst. The meter tests replace the system with
 * FakeMachine, so that time and processor use move only when a test advances them. The meter
 * derives its fraction from two successive samples, so the order of advance and sample calls
 * decides each expected number. One last test reads the real process.
 */
#include <RenderKit/Outputs/OutputHealth.h>
#include <RenderKit/Outputs/SystemLoadMeter.h>

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace vesperon;

// The grades, the heat states and the optional reading are all table columns, so each needs a
// metatype at global scope for QVariant.
Q_DECLARE_METATYPE(vesperon::OutputHealth)
Q_DECLARE_METATYPE(vesperon::ThermalState)
Q_DECLARE_METATYPE(std::optional<vesperon::PlaybackReading>)

namespace {

// Two to the power of 30 bytes, unsigned and 64 bits wide so that 32 * gib does not overflow.
constexpr std::uint64_t gib = 1073741824ull;

// A machine whose processor time and clock the test moves by hand.
struct FakeMachine {
    // A running total over all cores, as an operating system reports it. It starts well above
    // zero, so a total mistaken for a difference would give a wrong fraction at once.
    double cpuSeconds = 100;
    // When false, only the usage source fails; installed memory, heat, core count and clock keep
    // answering.
    bool usageReadable = true;
    std::uint64_t resident = 2 * gib;
    std::uint64_t installed = 16 * gib;
    ThermalState thermal = ThermalState::nominal;
    int cores = 8;
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);

    // The functions capture this and read the fields at each call, so later changes reach the
    // meter. The machine must therefore outlive the meter and stay in place; the tests declare it
    // first, which destroys it last.
    SystemLoadMeter::Sources sources()
    {
        return SystemLoadMeter::Sources{[this]() -> std::optional<ProcessUsage::Reading> {
                                            if (!usageReadable)
                                                return std::nullopt;
                                            return ProcessUsage::Reading{cpuSeconds, resident};
                                        },
                                        [this] { return installed; }, [this] { return thermal; },
                                        [this] { return cores; }, [this] { return now; }};
    }

    // Moves the clock and the processor total together: advance(1000, 2) adds one second of time
    // and two processor seconds, as if two cores had been fully busy.
    void advance(int ms, double busyCores)
    {
        now = now.addMSecs(ms);
        cpuSeconds += busyCores * ms / 1000.0;
    }
};

} // namespace

class TestOutputHealth : public QObject {
    Q_OBJECT

private slots:
    // The grade follows frames shown over the nominal rate: from 0.9 up is fine, from 0.7 up is
    // watch, below that is trouble. A missing or unusable figure counts as fine instead of raising
    // an alarm.
    void frames_data()
    {
        QTest::addColumn<std::optional<PlaybackReading>>("reading");
        QTest::addColumn<OutputHealth>("grade");
        QTest::addColumn<bool>("dropping");
        // Leaves out the fourth field of the reading, which then stays false; the playing helper
        // further down sets it.
        auto at = [](double fps, double nominal) { return std::optional(PlaybackReading{fps, 60, nominal}); };
        QTest::newRow("no reading") << std::optional<PlaybackReading>() << OutputHealth::fine << false;
        QTest::newRow("29 of 30") << at(29, 30) << OutputHealth::fine << false;
        QTest::newRow("27 of 30 (0.9)") << at(27, 30) << OutputHealth::fine << false;
        // 26 / 30 is about 0.87, just under the 0.9 limit.
        QTest::newRow("26 of 30") << at(26, 30) << OutputHealth::watch << true;
        QTest::newRow("21 of 30 (0.7)") << at(21, 30) << OutputHealth::watch << true;
        QTest::newRow("20 of 30") << at(20, 30) << OutputHealth::trouble << true;
        QTest::newRow("nominal 0") << at(5, 0) << OutputHealth::fine << false;
        // 0.2 of 1 would be a very poor ratio, but a nominal rate of 1 is not accepted as a basis
        // for grading.
        QTest::newRow("nominal 1") << at(0.2, 1) << OutputHealth::fine << false;
        QTest::newRow("no frames") << at(0, 30) << OutputHealth::fine << false;
        QTest::newRow("NaN frames") << at(std::numeric_limits<double>::quiet_NaN(), 30) << OutputHealth::fine << false;
        auto playing = [](double fps, double nominal) {
            return std::optional(PlaybackReading{fps, 60, nominal, true});
        };
        // Zero frames are graded as trouble only with the playing flag set; without it the same
        // numbers are fine, as in the row "no frames" above.
        QTest::newRow("no frames while playing") << playing(0, 30) << OutputHealth::trouble << true;
        QTest::newRow("playing, 28 of 30") << playing(28, 30) << OutputHealth::fine << false;
        QTest::newRow("playing, no rate known") << playing(0, 0) << OutputHealth::fine << false;
        QTest::newRow("playing, NaN frames")
            << playing(std::numeric_limits<double>::quiet_NaN(), 30) << OutputHealth::fine << false;
    }

    void frames()
    {
        QFETCH(std::optional<PlaybackReading>, reading);
        QFETCH(OutputHealth, grade);
        QFETCH(bool, dropping);
        QCOMPARE(OutputHealths::frames(reading), grade);
        // isDropping belongs to the reading, so the row without one checks the grade alone.
        if (reading)
            QCOMPARE(reading->isDropping(), dropping);
    }

    void cpu_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<OutputHealth>("grade");
        QTest::newRow("idle") << 0.0 << OutputHealth::fine;
        QTest::newRow("0.69") << 0.69 << OutputHealth::fine;
        // Limits belong to the worse grade here: 0.7 is already watch and 0.9 already trouble. For
        // frames the same two numbers still earn the better grade.
        QTest::newRow("0.7") << 0.7 << OutputHealth::watch;
        QTest::newRow("0.89") << 0.89 << OutputHealth::watch;
        QTest::newRow("0.9") << 0.9 << OutputHealth::trouble;
        QTest::newRow("1") << 1.0 << OutputHealth::trouble;
    }

    void cpu()
    {
        QFETCH(double, fraction);
        QFETCH(OutputHealth, grade);
        QCOMPARE(OutputHealths::cpu(fraction), grade);
    }

    void thermal_data()
    {
        QTest::addColumn<ThermalState>("state");
        QTest::addColumn<OutputHealth>("grade");
        QTest::addColumn<QString>("label");
        QTest::newRow("nominal") << ThermalState::nominal << OutputHealth::fine << QStringLiteral("정상");
        QTest::newRow("fair") << ThermalState::fair << OutputHealth::watch << QStringLiteral("조금 높음");
        QTest::newRow("serious") << ThermalState::serious << OutputHealth::trouble << QStringLiteral("높음");
        QTest::newRow("critical") << ThermalState::critical << OutputHealth::trouble << QStringLiteral("심각");
        // A value outside the named states must not fall through to an arbitrary grade; it is
        // rated fine and labelled as unknown.
        QTest::newRow("unknown") << static_cast<ThermalState>(7) << OutputHealth::fine << QStringLiteral("알 수 없음");
    }

    void thermal()
    {
        QFETCH(ThermalState, state);
        QFETCH(OutputHealth, grade);
        QFETCH(QString, label);
        QCOMPARE(OutputHealths::thermal(state), grade);
        QCOMPARE(ThermalStates::label(state), label);
    }

    void overallIsTheWorst_data()
    {
        QTest::addColumn<std::optional<PlaybackReading>>("reading");
        QTest::addColumn<double>("cpu");
        QTest::addColumn<ThermalState>("state");
        QTest::addColumn<OutputHealth>("grade");
        // 30 of 30 frames grades fine, 26 of 30 grades watch, so the rows can tell which source
        // decided the result.
        const auto smooth = std::optional(PlaybackReading{30, 60, 30});
        const auto choppy = std::optional(PlaybackReading{26, 60, 30});
        QTest::newRow("all fine") << smooth << 0.2 << ThermalState::nominal << OutputHealth::fine;
        QTest::newRow("fair machine") << smooth << 0.2 << ThermalState::fair << OutputHealth::watch;
        // Frames give watch, 0.1 of the processor gives fine and the heat state gives trouble; the
        // worst of the three wins.
        QTest::newRow("serious wins") << choppy << 0.1 << ThermalState::serious << OutputHealth::trouble;
        QTest::newRow("choppy video") << choppy << 0.1 << ThermalState::nominal << OutputHealth::watch;
        QTest::newRow("busy processor") << smooth << 0.95 << ThermalState::fair << OutputHealth::trouble;
        QTest::newRow("no video") << std::optional<PlaybackReading>() << 0.75 << ThermalState::nominal
                                  << OutputHealth::watch;
    }

    void overallIsTheWorst()
    {
        QFETCH(std::optional<PlaybackReading>, reading);
        QFETCH(double, cpu);
        QFETCH(ThermalState, state);
        QFETCH(OutputHealth, grade);
        // Memory never counts, however full.
        const SystemLoad load{cpu, 15 * gib, 16 * gib, state};
        QCOMPARE(OutputHealths::overall(reading, load), grade);
    }

    void healthLabels_data()
    {
        QTest::addColumn<OutputHealth>("grade");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("fine") << OutputHealth::fine << QStringLiteral("정상")
                              << QStringLiteral("checkmark.circle.fill");
        QTest::newRow("watch") << OutputHealth::watch << QStringLiteral("주의")
                               << QStringLiteral("exclamationmark.circle.fill");
        QTest::newRow("trouble") << OutputHealth::trouble << QStringLiteral("문제")
                                 << QStringLiteral("exclamationmark.triangle.fill");
    }

    void healthLabels()
    {
        QFETCH(OutputHealth, grade);
        QFETCH(QString, label);
        QFETCH(QString, symbol);
        QCOMPARE(OutputHealths::label(grade), label);
        QCOMPARE(OutputHealths::symbol(grade), symbol);
    }

    void memoryFigures()
    {
        // The multiplication comes first, so the integer division is exact: 3 * gib / 2 is one and
        // a half gib.
        const SystemLoad load{0, 3 * gib / 2, 16 * gib, ThermalState::nominal};
        QCOMPARE(load.memoryGB(), 1.5);
        QCOMPARE(load.memoryFraction(), 1.5 / 16);
        const SystemLoad noInstalled{0, gib, 0, ThermalState::nominal};
        // With no installed memory reported the fraction is 0 instead of a division by zero.
        QCOMPARE(noInstalled.memoryFraction(), 0.0);
    }

    // The fraction is processor seconds gained, divided by time passed and by the number of cores.
    // No event loop runs between the steps, so the readings come from start and the explicit
    // sample calls.
    void meterFractions()
    {
        FakeMachine machine;
        SystemLoadMeter meter(machine.sources(), nullptr);
        QList<SystemLoad> readings;
        meter.onReading = [&readings](const SystemLoad& load) { readings.append(load); };

        meter.start();
        QVERIFY(meter.isRunning());
        // start takes a sample at once instead of waiting for the first tick.
        QCOMPARE(readings.size(), 1);
        // The first sample has nothing to compare with.
        QCOMPARE(readings.last().cpuFraction, 0.0);
        QCOMPARE(readings.last().memoryBytes, 2 * gib);
        QCOMPARE(readings.last().physicalBytes, 16 * gib);

        // Two full cores of eight.
        machine.advance(1000, 2);
        meter.sample();
        QCOMPARE(readings.last().cpuFraction, 0.25);

        // Closer than 50 ms: no fraction, but the new time and processor seconds are kept.
        machine.advance(30, 8);
        meter.sample();
        QCOMPARE(readings.last().cpuFraction, 0.0);
        // 4 / 1 / 8 = 0.5 holds only if the short sample became the new reference. Measured from
        // the one before it, the result would be 4.24 / 1.03 / 8, about 0.515.
        machine.advance(1000, 4);
        meter.sample();
        QCOMPARE(readings.last().cpuFraction, 0.5);

        // More than every core (a clock step) is clamped to 1.
        machine.advance(100, 40);
        meter.sample();
        QCOMPARE(readings.last().cpuFraction, 1.0);

        // Usage that cannot be read: zeros, and the previous sample stays the reference.
        machine.usageReadable = false;
        machine.advance(1000, 1);
        machine.thermal = ThermalState::serious;
        meter.sample();
        // Processor and memory figures drop to zero, while installed memory and heat are still
        // current. The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(readings.last(), (SystemLoad{0, 0, 16 * gib, ThermalState::serious}));
        machine.usageReadable = true;
        machine.advance(1000, 1);
        meter.sample();
        // Two processor seconds over the two seconds since the last readable sample, shared by 8
        // cores: 0.125.
        QCOMPARE(readings.last().cpuFraction, 2.0 / 2.0 / 8);
        QCOMPARE(meter.load(), readings.last());
    }

    void meterStopAndRestart()
    {
        FakeMachine machine;
        SystemLoadMeter meter(machine.sources(), nullptr);
        int calls = 0;
        meter.onReading = [&calls](const SystemLoad&) { ++calls; };
        // Stopping a meter that was never started reports nothing.
        meter.stop();
        QCOMPARE(calls, 0);
        meter.start();
        // The second start changes nothing: one call in total, not two.
        meter.start();
        QCOMPARE(calls, 1);
        machine.advance(1000, 4);
        meter.sample();
        // Makes sure there is a non-zero fraction for stop to clear.
        QVERIFY(meter.load().cpuFraction > 0);

        // Changed before stop to show that the cleared load reads installed memory afresh. That
        // load also goes out through onReading, which is the second call.
        machine.installed = 32 * gib;
        meter.stop();
        QVERIFY(!meter.isRunning());
        QCOMPARE(calls, 2);
        QCOMPARE(meter.load(), (SystemLoad{0, 0, 32 * gib, ThermalState::nominal}));

        machine.advance(1000, 4);
        meter.start();
        // stop forgets the reference sample. Had it been kept, 4 processor seconds in one second
        // would give 0.5 here.
        QCOMPARE(meter.load().cpuFraction, 0.0);
        QCOMPARE(calls, 3);
    }

    void meterTicksEverySecond()
    {
        FakeMachine machine;
        SystemLoadMeter meter(machine.sources(), nullptr);
        int calls = 0;
        meter.onReading = [&calls](const SystemLoad&) { ++calls; };
        meter.start();
        // The first call comes from start; the second can only come from the meter's own tick
        // while the macro runs the event loop. The fake clock stands still, so only the number of
        // calls is checked.
        QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, 5000);
    }

    void realMachineReading()
    {
        // Built without sources, it reads the real process. sample works without start, and as a
        // first sample it has no fraction to report yet.
        SystemLoadMeter meter;
        meter.sample();
        // This very test program is resident and the machine has memory.
        QVERIFY(meter.load().memoryBytes > 0);
        QVERIFY(meter.load().physicalBytes > meter.load().memoryBytes);
        QCOMPARE(meter.load().cpuFraction, 0.0);
    }
};

// A core application suffices: it brings the event loop that the ticking needs, and nothing is
// drawn.
QTEST_GUILESS_MAIN(TestOutputHealth)
#include "tst_OutputHealth.moc"
