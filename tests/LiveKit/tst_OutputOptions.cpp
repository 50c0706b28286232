/*
 * Drives the output options through one-line word scripts and checks what they report and which
 * port calls they make. A script either calls a setter on the options or fires a callback that the
 * options installed on the recording outputs, so requests and events from the output side take the
 * same route. Changed groups pass through a LiveChanges object, which hands over a settled mask
 * that the rig appends to a list. Tests compare that list with the recorded calls, and also cover
 * nested operations, a failed sender start and the removal of callbacks on destruction.
 */
#include "RecordingOutputs.h"

#include <LiveKit/Outputs/OutputOptions.h>

#include <Platform/Settings/Settings.h>

#include <Support/SettingsSandbox.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// The output options alone over recording ports, with each settled report of
// changed groups kept in order.
struct OptionsRig {
    // The same recording object fills both port parameters, so every call lands in one list. The
    // theme is supplied through a lambda that reads the member when asked, which lets a test
    // change it after construction.
    OptionsRig()
        : changes([this](unsigned groups) { reports.append(groups); })
        , options(outputs, outputs, changes, [this] { return shareTheme; })
    {
    }

    // Declaration order matters here. Members are built top down and destroyed bottom up, so the
    // options go first, while the ports whose callbacks they clear and the change tracker they
    // were given still exist.
    RecordingOutputs outputs;
    QList<unsigned> reports;
    LiveChanges changes;
    SlideTheme shareTheme = SlideTheme::sanctuary();
    OutputOptions options;
};

// A space-separated script: "share" "noshare" "broadcast" "nobroadcast"
// "ndi" "ndifails" (the next start fails) "senderfails" "style" "meter"
// "nometer" "reading" "device" "nodevice" "shareclosed".
void run(OptionsRig& rig, const QString& script)
{
    OutputOptions& options = rig.options;
    // Empty parts are skipped, so an empty script does nothing and a row can go without setup. An
    // unknown word records a failure and leaves this function only; the calling test carries on.
    for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
        if (word == u"share")
            options.setShowsShareWindow(true);
        else if (word == u"noshare")
            options.setShowsShareWindow(false);
        else if (word == u"broadcast")
            options.setShowsBroadcastWindow(true);
        else if (word == u"nobroadcast")
            options.setShowsBroadcastWindow(false);
        else if (word == u"ndi")
            options.toggleNDI();
        else if (word == u"ndifails")
            rig.outputs.ndiStartResult = NDIError::runtimeMissing();
        else if (word == u"senderfails")
            rig.outputs.onNDIFailed(NDIError::senderFailed());
        else if (word == u"style")
            options.setBroadcastStyle(
                {BroadcastStyle::Key::black, BroadcastStyle::Position::bottom, BroadcastStyle::Size::large});
        else if (word == u"meter")
            options.setMeasuresPlayback(true);
        else if (word == u"nometer")
            options.setMeasuresPlayback(false);
        else if (word == u"reading")
            rig.outputs.onPlaybackReading(PlaybackReading{});
        else if (word == u"device")
            options.setAudioOutputDeviceUID(QStringLiteral("usb-mixer"));
        else if (word == u"nodevice")
            options.setAudioOutputDeviceUID(std::nullopt);
        else if (word == u"shareclosed")
            rig.outputs.onShareWindowClosed();
        else
            QFAIL(qPrintable(QStringLiteral("unknown word ") + word));
    }
}

} // namespace

// Each test builds its own rig, so apart from stored settings no state passes from one test to the
// next.
class tst_OutputOptions : public QObject {
    Q_OBJECT

    test::SettingsSandbox m_settings;

private slots:
    // A default-constructed QSettings takes its location from the organization name, so the name
    // is set once before any test runs.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Qt Test calls this before each data row too, so a device or style stored by one row cannot
    // turn the next row's change into a repeat.
    void init() { m_settings.reset(); }

    // Each operation reports its changed groups at most once, after it has
    // settled, and never a picture group: options do not touch what is on air.
    void oneReportPerOperation_data()
    {
        // The setup script only brings about the starting state and its traces are thrown away.
        // The last two columns describe the operation alone.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<unsigned>>("reports");
        QTest::addColumn<QStringList>("calls");

        const unsigned options = outputOptionsGroup;
        const unsigned meters = metersGroup;
        QTest::newRow("share opens") << ""
                                     << "share" << QList<unsigned>{options} << QStringList{"showShareWindow"};
        // Setting a value that already holds must cause neither a report nor a second port call.
        QTest::newRow("share again") << "share"
                                     << "share" << QList<unsigned>{} << QStringList{};
        // The close arrives from the port, yet the options still answer with a hide call, as if
        // they had been switched off themselves.
        QTest::newRow("user closes share")
            << "share"
            << "shareclosed" << QList<unsigned>{options} << QStringList{"hideShareWindow"};
        QTest::newRow("broadcast closes")
            << "broadcast"
            << "nobroadcast" << QList<unsigned>{options} << QStringList{"hideBroadcastWindow"};
        QTest::newRow("ndi starts") << ""
                                    << "ndi" << QList<unsigned>{options} << QStringList{"startNDI"};
        // The word toggles: the one in the setup starts sending, so the same word as the operation
        // stops it.
        QTest::newRow("ndi stops") << "ndi"
                                   << "ndi" << QList<unsigned>{options} << QStringList{"stopNDI"};
        // A refused start is still a change to report, because the options now hold a problem. The
        // start call is recorded although it failed.
        QTest::newRow("ndi fails to start") << "ndifails"
                                            << "ndi" << QList<unsigned>{options} << QStringList{"startNDI"};
        // When the sender fails by itself the options report it but make no stop call.
        QTest::newRow("running sender fails") << "ndi"
                                              << "senderfails" << QList<unsigned>{options} << QStringList{};
        QTest::newRow("style") << ""
                               << "style" << QList<unsigned>{options} << QStringList{"setBroadcastStyle"};
        QTest::newRow("same style") << "style"
                                    << "style" << QList<unsigned>{} << QStringList{};
        // With a reading held, switching the meter off changes the meters group and leaves the
        // options group out of the report.
        QTest::newRow("meter off with a reading") << "meter reading"
                                                  << "nometer" << QList<unsigned>{meters} << QStringList{};
        // Both groups are joined in one mask. A list of two entries would mean two reports and
        // fail the row.
        QTest::newRow("device") << ""
                                << "device" << QList<unsigned>{unsigned(outputOptionsGroup | audioDeviceGroup)}
                                << QStringList{};
        QTest::newRow("same device") << "device"
                                     << "device" << QList<unsigned>{} << QStringList{};
    }

    void oneReportPerOperation()
    {
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(QList<unsigned>, reports);
        QFETCH(QStringList, calls);

        OptionsRig rig;
        run(rig, setup);
        // Everything the setup left behind is dropped here, so that the comparisons below count
        // the operation only.
        rig.reports.clear();
        rig.outputs.calls.clear();
        rig.outputs.applied.clear();
        run(rig, operation);
        QCOMPARE(rig.reports, reports);
        QCOMPARE(rig.outputs.calls, calls);
        QVERIFY(rig.outputs.applied.isEmpty());
    }

    // Inside an operation of the owner, the options' changes wait for it.
    void reportsWaitForTheOuterOperation()
    {
        OptionsRig rig;
        {
            // While this object lives, changes are collected. The inner braces end its life before
            // the final comparison, and its destruction lets the single merged report out.
            const LiveChanges::Settle settle(rig.changes);
            run(rig, "share meter device");
            QVERIFY(rig.reports.isEmpty());
        }
        QCOMPARE(rig.reports, QList<unsigned>{unsigned(outputOptionsGroup | metersGroup | audioDeviceGroup)});
    }

    void shareWindowOpensWithTheOwnersTheme()
    {
        OptionsRig rig;
        // Changed after the options were built, so the check passes only if the theme is asked for
        // when the window opens.
        rig.shareTheme.textTemplate = TextTemplate{};
        run(rig, "share");
        QCOMPARE(rig.outputs.shareThemes.size(), 1);
        QVERIFY(rig.outputs.shareThemes.first().textTemplate);
    }

    void failedStartKeepsTheProblemAndStaysOff()
    {
        OptionsRig rig;
        // The first word merely sets the result of the next start; the second makes the attempt
        // that fails.
        run(rig, "ndifails ndi");
        QVERIFY(!rig.options.sendsNDI());
        QCOMPARE(rig.options.ndiProblem(), std::optional(NDIError::runtimeMissing()));
    }

    // Gone options leave no callback behind on the ports that outlive them.
    void destructionRemovesTheCallbacks()
    {
        // Built without the rig, because there the ports would die together with the options and
        // could not be inspected afterwards.
        RecordingOutputs outputs;
        LiveChanges changes([](unsigned) {});
        {
            OutputOptions options(outputs, outputs, changes, {});
            QVERIFY(outputs.onShareWindowClosed && outputs.onNDIFailed && outputs.onPlaybackReading);
        }
        QVERIFY(!outputs.onShareWindowClosed);
        QVERIFY(!outputs.onBroadcastWindowClosed);
        QVERIFY(!outputs.onNDIFailed);
        QVERIFY(!outputs.onPlaybackReading);
    }
};

// Runs with a QCoreApplication and no GUI. The moc include that follows is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_OutputOptions)
#include "tst_OutputOptions.moc"
