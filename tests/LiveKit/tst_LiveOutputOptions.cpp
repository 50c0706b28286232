/*
 * Tests how a LiveController handles its output options: the share and broadcast windows, NDI, the
 * broadcast look, the playback and load meters and the audio device. A test sets an option on the
 * controller and then compares what the recording outputs logged, in order, with the controller's
 * own getters. The other direction is played by firing the outputs' callbacks by hand, as when a
 * user closes a window or a sender fails. Signal spies count the announcements, which shows that
 * unchanged values stay quiet. The broadcast look is also kept in QSettings, so the store is
 * emptied before a test runs and has to be filled before a controller is built if that controller
 * is to load it.
 */
#include "LiveFixtures.h"

#include <LiveKit/Outputs/OutputOptions.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/FakeAudioBackend.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace vesperon;
using namespace vesperon::test;
using Window = OutputOptions::ClosableWindow;

// QtTest carries column values through Qt's meta-type system, so these column types are declared
// to it. The macro specialises a Qt template and therefore has to stand at global scope, outside
// the anonymous namespace below.
Q_DECLARE_METATYPE(OutputOptions::ClosableWindow)
Q_DECLARE_METATYPE(std::optional<vesperon::NDIError>)
Q_DECLARE_METATYPE(vesperon::BroadcastStyle)

namespace {

// Lets one table drive both windows. Whatever is not share counts as broadcast, here and in the
// two helpers below, so a further enumerator would need its own branch in all three.
void setShows(LiveController& live, Window window, bool shows)
{
    if (window == Window::share)
        live.setShowsShareWindow(shows);
    else
        live.setShowsBroadcastWindow(shows);
}

bool shows(const LiveController& live, Window window)
{
    return window == Window::share ? live.showsShareWindow() : live.showsBroadcastWindow();
}

// Fires the callback the outputs use to report a closed window, not the setter, so a test can tell
// a user's close from an operator switching the flag off. The callback is the controller's, so a
// live controller must exist.
void closeByUser(RecordingOutputs& outputs, Window window)
{
    if (window == Window::share)
        outputs.onShareWindowClosed();
    else
        outputs.onBroadcastWindowClosed();
}

BroadcastStyle style(BroadcastStyle::Key key, BroadcastStyle::Position position, BroadcastStyle::Size size)
{
    return BroadcastStyle{key, position, size};
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data builds the rows for the slot of
// the same name, and QFETCH must repeat a column's name and type exactly or the test aborts.
class tst_LiveOutputOptions : public QObject {
    Q_OBJECT

private slots:
    // A default-constructed QSettings finds its store by the organization name, so the name must
    // be set before the first test touches the settings.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before every test and also before every data row. Without it a look stored by one row
    // would be loaded by the next row's controller, and the checks that nothing was stored would
    // fail.
    void init() { clearSettings(); }

    void freshOptions()
    {
        LiveRig rig;
        QVERIFY(!rig.live->showsShareWindow());
        QVERIFY(!rig.live->showsBroadcastWindow());
        QVERIFY(!rig.live->sendsNDI());
        QVERIFY(!rig.live->ndiProblem());
        QCOMPARE(rig.live->broadcastStyle(),
                 style(BroadcastStyle::Key::green, BroadcastStyle::Position::bottom, BroadcastStyle::Size::medium));
        QVERIFY(!rig.live->measuresPlayback());
        QVERIFY(!rig.live->playbackReading());
        QCOMPARE(rig.live->systemLoad(), SystemLoad{});
        QVERIFY(!rig.live->audioOutputDeviceUID());
        // Building a controller with nothing stored must log no call: the default look is not
        // pushed to the outputs, and the check below shows it is not written to the settings
        // either.
        QVERIFY(rig.outputs->calls.isEmpty());
        Settings::flush();
        QVERIFY(!QSettings().contains(QStringLiteral("broadcastStyle")));
    }

    // Assignments of a window flag and the window calls they make, in order.
    void windowFlags_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QList<bool>>("assignments");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("share on") << Window::share << QList<bool>{true} << QStringList{"showShareWindow"};
        QTest::newRow("share on twice") << Window::share << QList<bool>{true, true} << QStringList{"showShareWindow"};
        QTest::newRow("share on, off") << Window::share << QList<bool>{true, false}
                                       << QStringList{"showShareWindow", "hideShareWindow"};
        QTest::newRow("share off while off") << Window::share << QList<bool>{false} << QStringList{};
        QTest::newRow("broadcast on") << Window::broadcast << QList<bool>{true} << QStringList{"showBroadcastWindow"};
        QTest::newRow("broadcast on twice")
            << Window::broadcast << QList<bool>{true, true} << QStringList{"showBroadcastWindow"};
        // The third assignment must open the window again, so hiding has to leave the controller
        // ready for another show. Three changes give three calls, while true, true gives only one.
        QTest::newRow("broadcast on, off, on")
            << Window::broadcast << QList<bool>{true, false, true}
            << QStringList{"showBroadcastWindow", "hideBroadcastWindow", "showBroadcastWindow"};
        QTest::newRow("broadcast off while off") << Window::broadcast << QList<bool>{false} << QStringList{};
    }

    // Compares the whole call log and not just its last entry, so an extra, missing or swapped
    // call fails. A row needs at least one assignment, because the final flag is checked against
    // assignments.last().
    void windowFlags()
    {
        QFETCH(Window, window);
        QFETCH(QList<bool>, assignments);
        QFETCH(QStringList, calls);

        LiveRig rig;
        for (bool value : assignments)
            setShows(*rig.live, window, value);
        QCOMPARE(rig.outputs->calls, calls);
        QCOMPARE(shows(*rig.live, window), assignments.last());
    }

    void shareWindowTakesTheTextTemplate()
    {
        LiveRig rig;
        TextTemplate textTemplate;
        textTemplate.name = QStringLiteral("큰 글씨");
        rig.live->setTextTemplate(textTemplate);
        rig.live->setShowsShareWindow(true);
        QCOMPARE(rig.outputs->shareThemes.size(), 1);
        // The test picks no theme, so the share window is expected to get the sanctuary theme with
        // only its text template replaced by the one set before the window opened.
        SlideTheme expected = SlideTheme::sanctuary();
        expected.textTemplate = textTemplate;
        QCOMPARE(rig.outputs->shareThemes.first(), expected);
    }

    // The user closes an open window: the flag follows and the window is
    // forgotten; closing a window the flag already says is closed does nothing.
    void userClosesWindow_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<bool>("wasShown");
        QTest::addColumn<QStringList>("calls");

        // The hide call is expected although the user has already closed the window: through it
        // the outputs let go of the window too.
        QTest::newRow("share") << Window::share << true << QStringList{"showShareWindow", "hideShareWindow"};
        QTest::newRow("share, flag off") << Window::share << false << QStringList{};
        QTest::newRow("broadcast") << Window::broadcast << true
                                   << QStringList{"showBroadcastWindow", "hideBroadcastWindow"};
        QTest::newRow("broadcast, flag off") << Window::broadcast << false << QStringList{};
    }

    void userClosesWindow()
    {
        QFETCH(Window, window);
        QFETCH(bool, wasShown);
        QFETCH(QStringList, calls);

        LiveRig rig;
        setShows(*rig.live, window, wasShown);
        // The spy starts after the window was opened, so the opening is not counted and the
        // expected 1 stands for the close alone.
        QSignalSpy changed(rig.live.get(), &LiveController::outputOptionsChanged);
        closeByUser(*rig.outputs, window);
        QVERIFY(!shows(*rig.live, window));
        QCOMPARE(rig.outputs->calls, calls);
        QCOMPARE(changed.size(), wasShown ? 1 : 0);
    }

    void broadcastWindowReopensWithTheCurrentStyle()
    {
        LiveRig rig;
        rig.live->setShowsBroadcastWindow(true);
        rig.outputs->onBroadcastWindowClosed();
        const BroadcastStyle large =
            style(BroadcastStyle::Key::black, BroadcastStyle::Position::center, BroadcastStyle::Size::large);
        rig.live->setBroadcastStyle(large);
        // This works only if the user's close has turned the flag off. Had it stayed on, assigning
        // true again would be no change and would make no call.
        rig.live->setShowsBroadcastWindow(true);
        QVERIFY(rig.live->showsBroadcastWindow());
        QCOMPARE(rig.outputs->calls.last(), QStringLiteral("showBroadcastWindow"));
        QCOMPARE(rig.outputs->styles.last(), large);
    }

    // One toggle from off, by what starting NDI answers.
    void toggleNDIFromOff_data()
    {
        QTest::addColumn<std::optional<NDIError>>("startResult");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<QString>("problemText");

        QTest::newRow("started") << std::optional<NDIError>() << true << QString();
        QTest::newRow("runtime missing") << std::optional(NDIError::runtimeMissing()) << false
                                         << QStringLiteral("NDI를 쓰려면 NDI Tools를 설치하세요.");
        // The error carries a path and a loader message, but the expected text for the operator
        // contains neither.
        QTest::newRow("runtime unusable")
            << std::optional(NDIError::runtimeUnusable(QStringLiteral("/usr/lib/libndi.so: no symbol"))) << false
            << QStringLiteral("NDI 런타임을 불러오지 못했습니다. NDI Tools를 다시 설치해 보세요.");
    }

    void toggleNDIFromOff()
    {
        QFETCH(std::optional<NDIError>, startResult);
        QFETCH(bool, sends);
        QFETCH(QString, problemText);

        LiveRig rig;
        // Differs from the default green, bottom, medium in all three parts, so starting NDI with
        // the default look could not pass.
        const BroadcastStyle current =
            style(BroadcastStyle::Key::transparent, BroadcastStyle::Position::center, BroadcastStyle::Size::small);
        rig.live->setBroadcastStyle(current);
        // Setting the look has itself logged a call and a style. Both lists are emptied so that
        // what remains comes from the toggle alone.
        rig.outputs->calls.clear();
        rig.outputs->styles.clear();
        rig.outputs->ndiStartResult = startResult;

        rig.live->toggleNDI();
        QCOMPARE(rig.outputs->calls, QStringList{"startNDI"});
        QCOMPARE(rig.outputs->styles, QList<BroadcastStyle>{current});
        QCOMPARE(rig.live->sendsNDI(), sends);
        // One comparison serves all rows: after a successful start both sides are empty, and after
        // a failed one the controller holds the very error the outputs returned.
        QCOMPARE(rig.live->ndiProblem(), startResult);
        QCOMPARE(rig.live->ndiProblem() ? rig.live->ndiProblem()->description() : QString(), problemText);
    }

    // The toggle acts on whether NDI is sending, not on how often it was pressed. A failed start
    // leaves sending off, so the next toggle starts again instead of stopping.
    void secondToggleTriesAgainAndKeepsTheProblem()
    {
        LiveRig rig;
        rig.outputs->ndiStartResult = NDIError::runtimeMissing();
        rig.live->toggleNDI();
        rig.live->toggleNDI();
        QCOMPARE(rig.outputs->calls, (QStringList{"startNDI", "startNDI"}));

        rig.outputs->ndiStartResult.reset();
        // Neither this successful start nor the stop after it clears the earlier problem. It stays
        // until it is replaced or set to nothing, as runningSenderFails does through
        // setNDIProblem.
        rig.live->toggleNDI();
        QVERIFY(rig.live->sendsNDI());
        QCOMPARE(rig.live->ndiProblem(), std::optional(NDIError::runtimeMissing()));

        rig.live->toggleNDI();
        QVERIFY(!rig.live->sendsNDI());
        QCOMPARE(rig.outputs->calls.last(), QStringLiteral("stopNDI"));
        QCOMPARE(rig.live->ndiProblem(), std::optional(NDIError::runtimeMissing()));
    }

    void runningSenderFails()
    {
        LiveRig rig;
        rig.live->toggleNDI();
        QVERIFY(rig.live->sendsNDI());
        QSignalSpy changed(rig.live.get(), &LiveController::outputOptionsChanged);

        rig.outputs->onNDIFailed(NDIError::senderFailed());
        QVERIFY(!rig.live->sendsNDI());
        QCOMPARE(rig.live->ndiProblem(), std::optional(NDIError::senderFailed()));
        QCOMPARE(rig.live->ndiProblem()->description(), QStringLiteral("NDI 송출을 시작하지 못했습니다."));
        // The outputs dropped the sender themselves.
        QCOMPARE(rig.outputs->calls, QStringList{"startNDI"});
        // The failure changes two values, the sending flag and the problem, yet they are announced
        // with a single signal.
        QCOMPARE(changed.size(), 1);

        // The operator dismisses it; the same value again announces nothing.
        rig.live->setNDIProblem(std::nullopt);
        QCOMPARE(changed.size(), 2);
        rig.live->setNDIProblem(std::nullopt);
        QCOMPARE(changed.size(), 2);
    }

    // A new look is written with all three keys and restyles the outputs; the
    // same look again writes nothing and calls nothing.
    void broadcastStyleIsStored_data()
    {
        QTest::addColumn<BroadcastStyle>("next");
        // An empty value here means that the row expects no write and no call at all.
        QTest::addColumn<QByteArray>("stored");

        QTest::newRow("size only") << style(BroadcastStyle::Key::green, BroadcastStyle::Position::bottom,
                                            BroadcastStyle::Size::large)
                                   << QByteArray(R"({"key":"green","position":"bottom","size":"large"})");
        QTest::newRow("all three") << style(BroadcastStyle::Key::transparent, BroadcastStyle::Position::center,
                                            BroadcastStyle::Size::small)
                                   << QByteArray(R"({"key":"transparent","position":"center","size":"small"})");
        // Equals the look a fresh controller already has, so setting it is no change: nothing is
        // stored and the outputs are not restyled.
        QTest::newRow("the standard look") << BroadcastStyle{} << QByteArray();
    }

    void broadcastStyleIsStored()
    {
        QFETCH(BroadcastStyle, next);
        QFETCH(QByteArray, stored);

        LiveRig rig;
        rig.live->setBroadcastStyle(next);
        QCOMPARE(rig.live->broadcastStyle(), next);
        Settings::flush();
        if (stored.isEmpty()) {
            QVERIFY(!QSettings().contains(QStringLiteral("broadcastStyle")));
            QVERIFY(rig.outputs->calls.isEmpty());
            return;
        }
        // Compares parsed looks and not raw bytes, so the order of the keys in the stored JSON
        // does not matter. The next check makes sure that the row's literal text reads back as the
        // same look.
        QCOMPARE(BroadcastStyle::fromJson(QSettings().value(QStringLiteral("broadcastStyle")).toByteArray()),
                 std::optional(next));
        QCOMPARE(BroadcastStyle::fromJson(stored), std::optional(next));
        QCOMPARE(rig.outputs->calls, QStringList{"setBroadcastStyle"});
        QCOMPARE(rig.outputs->styles, QList<BroadcastStyle>{next});

        // Removing the key makes a second write visible. If setting the same look stored it again,
        // the key would be back after the flush; the call count staying at 1 shows that the
        // outputs were left alone too.
        QSettings().remove(QStringLiteral("broadcastStyle"));
        rig.live->setBroadcastStyle(next);
        Settings::flush();
        QVERIFY(!QSettings().contains(QStringLiteral("broadcastStyle")));
        QCOMPARE(rig.outputs->calls.size(), 1);
    }

    // What is stored under "broadcastStyle" and the look a new controller takes.
    void storedBroadcastStyle_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<BroadcastStyle>("expected");
        // Tells whether the controller sends the look to the outputs while it is being built. That
        // happens in the rows where a stored look was accepted, not where it falls back to the
        // standard one.
        QTest::addColumn<bool>("restyled");

        const BroadcastStyle standard;
        // An invalid QVariant marks the row that writes nothing to the settings before the
        // controller is built.
        QTest::newRow("nothing stored") << QVariant() << standard << false;
        QTest::newRow("black centre large")
            << QVariant(QByteArray(R"({"key":"black","position":"center","size":"large"})"))
            << style(BroadcastStyle::Key::black, BroadcastStyle::Position::center, BroadcastStyle::Size::large) << true;
        // The value may be stored as a string as well as bytes, and its keys may come in another
        // order.
        QTest::newRow("as text") << QVariant(QStringLiteral(R"({"size":"small","key":"green","position":"bottom"})"))
                                 << style(BroadcastStyle::Key::green, BroadcastStyle::Position::bottom,
                                          BroadcastStyle::Size::small)
                                 << true;
        // One bad field rejects the whole record. The valid center and large are dropped along
        // with the unknown colour, so the result is the full standard look and not a mixture. A
        // missing key is treated the same way.
        QTest::newRow("unknown key colour")
            << QVariant(QByteArray(R"({"key":"blue","position":"center","size":"large"})")) << standard << false;
        QTest::newRow("a key missing") << QVariant(QByteArray(R"({"key":"black","size":"large"})")) << standard
                                       << false;
        QTest::newRow("not JSON") << QVariant(QByteArray("key=black")) << standard << false;
        QTest::newRow("a number") << QVariant(7) << standard << false;
    }

    void storedBroadcastStyle()
    {
        QFETCH(QVariant, stored);
        QFETCH(BroadcastStyle, expected);
        QFETCH(bool, restyled);

        // Must come before the controller is constructed, because the stored look is taken up in
        // its constructor.
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("broadcastStyle"), stored);
        auto recording = std::make_unique<RecordingOutputs>();
        // The plain pointer is taken before the ownership moves into the controller's outputs,
        // since the unique_ptr is empty afterwards. It may be used only while those outputs live.
        RecordingOutputs* outputs = recording.get();
        LiveController live(LiveOutputs::of(std::move(recording)));
        QCOMPARE(live.broadcastStyle(), expected);
        QCOMPARE(outputs->calls.contains(QStringLiteral("setBroadcastStyle")), restyled);
    }

    void broadcastDisplayStartsWithTheCurrentStyle()
    {
        LiveRig rig;
        const BroadcastStyle current =
            style(BroadcastStyle::Key::black, BroadcastStyle::Position::bottom, BroadcastStyle::Size::large);
        rig.live->setBroadcastStyle(current);
        rig.live->startBroadcastOutput(7);
        QCOMPARE(rig.outputs->configured.size(), 1);
        QCOMPARE(rig.outputs->configured.first().role, OutputRole::broadcast);
        QCOMPARE(rig.outputs->configured.first().broadcastStyle, current);
    }

    // The meter follows the display windows: on with the first, off with the last.
    void meterFollowsDisplayWindows()
    {
        LiveRig rig;
        // The recording outputs open no real windows, so the test states by hand whether any are
        // open. The controller's decision to run the meter rests on this answer.
        rig.outputs->openOutputs = true;
        rig.live->startAudienceOutput(3);
        // The outputs report every change of their windows, as after opening one.
        rig.outputs->onScreensChanged();
        QVERIFY(rig.live->measuresPlayback());
        QCOMPARE(rig.outputs->measuring, QList<bool>{true});

        rig.outputs->onPlaybackReading(PlaybackReading{29.9, 60, 30});
        QVERIFY(rig.live->playbackReading());

        // Has to change before the stop, so that the controller finds no window left when it
        // decides about the meter. No onScreensChanged is fired this time: stopping the output is
        // enough to switch the meter off.
        rig.outputs->openOutputs = false;
        rig.live->stopAudienceOutput();
        QVERIFY(!rig.live->measuresPlayback());
        // Switching the meter off also discards the last reading, so an old rate is not left
        // standing.
        QVERIFY(!rig.live->playbackReading());
        QCOMPARE(rig.outputs->measuring, (QList<bool>{true, false}));
    }

    // Readings in order while the meter runs, and how many were announced.
    void playbackReadings_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QList<PlaybackReading>>("readings");
        QTest::addColumn<int>("announced");

        QTest::newRow("one") << QList<PlaybackReading>{{30, 60, 30}} << 1;
        QTest::newRow("the same twice") << QList<PlaybackReading>{{30, 60, 30}, {30, 60, 30}} << 1;
        QTest::newRow("display rate differs") << QList<PlaybackReading>{{30, 60, 30}, {30, 59, 30}} << 2;
        QTest::newRow("nominal rate differs") << QList<PlaybackReading>{{30, 60, 30}, {30, 60, 25}} << 2;
        // NaN is not equal to itself, so two such readings never compare as the same and both are
        // announced, unlike the identical pair above, which is announced once.
        QTest::newRow("not a number each time") << QList<PlaybackReading>{{nan, 60, 30}, {nan, 60, 30}} << 2;
    }

    void playbackReadings()
    {
        QFETCH(QList<PlaybackReading>, readings);
        QFETCH(int, announced);

        LiveRig rig;
        // The meter must be on first, because readings that arrive while it is off are dropped.
        // The spy follows this line so that switching on is not counted.
        rig.live->setMeasuresPlayback(true);
        QSignalSpy changed(rig.live.get(), &LiveController::metersChanged);
        for (const PlaybackReading& reading : readings)
            rig.outputs->onPlaybackReading(reading);
        QCOMPARE(changed.size(), announced);
        QVERIFY(rig.live->playbackReading());
        // Compares one field and not the whole reading, because in the row with NaN a reading
        // would not even equal itself.
        QCOMPARE(rig.live->playbackReading()->displayPerSecond, readings.last().displayPerSecond);
    }

    void meterRulesWhileOff()
    {
        LiveRig rig;
        // Every assignment reaches the outputs, also an unchanged one.
        rig.live->setMeasuresPlayback(false);
        // Differs from the window flags, where assigning the same value again makes no call.
        rig.live->setMeasuresPlayback(false);
        QCOMPARE(rig.outputs->measuring, (QList<bool>{false, false}));
        // A reading that arrives after the meter stopped is not kept.
        rig.outputs->onPlaybackReading(PlaybackReading{30, 60, 30});
        QVERIFY(!rig.live->playbackReading());
    }

    void systemLoadReadings_data()
    {
        QTest::addColumn<QList<SystemLoad>>("readings");
        QTest::addColumn<int>("announced");

        // The shifts give 400 MiB, or 419430400 bytes, and 16 GiB, or 17179869184 bytes. The
        // second does not fit in 32 bits, hence the ull suffix.
        const SystemLoad calm{0.1, 400u << 20, 16ull << 30, ThermalState::nominal};
        SystemLoad busier = calm;
        busier.cpuFraction = 0.6;
        SystemLoad hot = calm;
        hot.thermal = ThermalState::serious;
        SystemLoad bigger = calm;
        // A difference of a single byte already counts as a new reading, so the controller
        // compares memory exactly, without rounding.
        bigger.memoryBytes += 1;
        QTest::newRow("first reading") << QList<SystemLoad>{calm} << 1;
        // Equals the load a fresh controller starts with, so even the first reading is no change
        // and is not announced.
        QTest::newRow("the empty reading") << QList<SystemLoad>{SystemLoad{}} << 0;
        QTest::newRow("the same twice") << QList<SystemLoad>{calm, calm} << 1;
        QTest::newRow("cpu differs") << QList<SystemLoad>{calm, busier} << 2;
        QTest::newRow("thermal differs") << QList<SystemLoad>{calm, hot} << 2;
        QTest::newRow("memory differs") << QList<SystemLoad>{calm, bigger} << 2;
    }

    // Load readings go straight to the controller and need no switching on, unlike the playback
    // meter. An announcement is expected only when a reading differs from the one held before it.
    void systemLoadReadings()
    {
        QFETCH(QList<SystemLoad>, readings);
        QFETCH(int, announced);

        LiveRig rig;
        QSignalSpy changed(rig.live.get(), &LiveController::metersChanged);
        for (const SystemLoad& load : readings)
            rig.live->receiveSystemLoad(load);
        QCOMPARE(changed.size(), announced);
        QCOMPARE(rig.live->systemLoad(), readings.last());
    }

    void audioDeviceRoutesMusicAndVideo()
    {
        // The fake world is shared between the test and the audio backend, and the device is
        // listed in it before the engine is created.
        auto world = std::make_shared<FakeAudioWorld>();
        world->availableDevices.insert(QStringLiteral("usb-mixer"));
        // Declared before the rig on purpose to be destroyed after it: locals go in reverse order,
        // and the controller is handed a plain pointer to this engine.
        AudioEngine music(std::make_unique<FakeAudioBackend>(world));
        LiveRig rig;
        rig.live->setMusicPlayer(&music);
        QSignalSpy changed(rig.live.get(), &LiveController::outputOptionsChanged);

        rig.live->setAudioOutputDeviceUID(QStringLiteral("usb-mixer"));
        QCOMPARE(rig.live->audioOutputDeviceUID(), std::optional(QStringLiteral("usb-mixer")));
        QCOMPARE(music.outputDeviceUID(), std::optional(QStringLiteral("usb-mixer")));
        // One assignment must reach both receivers, the music engine and the outputs, and be
        // announced once.
        QCOMPARE(rig.outputs->audioDevices, QList<std::optional<QString>>{QStringLiteral("usb-mixer")});
        QCOMPARE(changed.size(), 1);

        // The same device again is routed again (it may have been plugged back in), unannounced.
        rig.live->setAudioOutputDeviceUID(QStringLiteral("usb-mixer"));
        QCOMPARE(rig.outputs->audioDevices.size(), 2);
        QCOMPARE(changed.size(), 1);

        // Clearing the choice is passed on like any other value: the engine loses its device and
        // the outputs receive an empty optional, not silence.
        rig.live->setAudioOutputDeviceUID(std::nullopt);
        QVERIFY(!music.outputDeviceUID());
        QCOMPARE(rig.outputs->audioDevices.last(), std::optional<QString>());
    }
};

// Supplies a main() with a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_LiveOutputOptions)
#include "tst_LiveOutputOptions.moc"
