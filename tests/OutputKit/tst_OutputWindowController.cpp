/*
 * Exercises the window controller against recording views: opening, replacing and closing windows
 * as roles and displays change, spreading a state over the views, and choosing the view that gives
 * sound and frames. Rig wires the controller to a display provider, a recording factory, a sleep
 * counter, a watchdog and a cursor concealer. A test typically attaches displays to FakeDisplays,
 * configures roles, calls the controller, then reads what the recorders kept. Two tests read their
 * displays from the offscreen screens instead. Closed views go away through the event loop, so
 * tests that check their end wait for it.
 */
#include "RecordingViews.h"
#include "RelayFixtures.h"
#include "SilentCursorBackend.h"

#include <OutputKit/Media/FrameRelay.h>
#include <OutputKit/Media/PlaybackMeter.h>

#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <SongKit/Model/Slide.h>
#include <Support/OffscreenScreens.h>
#include <Support/SongFixtures.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using namespace std::chrono_literals;

namespace {

using DisplayID = quint32;

// Displays a test attaches and detaches at will.
class FakeDisplays final : public DisplayProvider {
public:
    QList<DisplayScreen> screens() const override { return list; }
    std::optional<quint32> mainDisplay() const override
    {
        // The first in the list counts as the main one, so the order of attach calls decides which
        // display is primary.
        return list.isEmpty() ? std::nullopt : std::optional<quint32>(list.first().id);
    }
    QPoint pointerPosition() const override { return pointer; }

    // The list changes before onChanged is called, so a listener that asks for screens() from
    // inside the callback already sees the new display. Displays made here carry a null screen
    // pointer.
    void attach(quint32 id, const QRect& frame)
    {
        list.append({id, QStringLiteral("display %1").arg(id), frame, nullptr});
        if (onChanged)
            onChanged();
    }
    void detach(quint32 id)
    {
        list.removeIf([id](const DisplayScreen& screen) { return screen.id == id; });
        if (onChanged)
            onChanged();
    }

    QList<DisplayScreen> list;
    QPoint pointer{-10000, -10000};
};

struct Rig {
    // The log, the sleep counts, the concealer and the watchdog stand before outputs, so they are
    // destroyed after the controller and the views that use them. The counter emergencyRestores
    // also has to exist before the concealer whose callback raises it.
    ViewLog log;
    CountingSleepBlocker::Counts sleep;
    int emergencyRestores = 0;
    CursorConcealer concealer{std::make_unique<SilentCursorBackend>(),
                              [this](const QList<std::uint32_t>&) { ++emergencyRestores; }};
    MainThreadWatchdog watchdog{[this] { return concealer.emergencyShowAll(); }, 20ms};
    // Set only for fake displays, and owned by the controller; null when the rig runs on the
    // offscreen screens.
    FakeDisplays* fake = nullptr;
    std::unique_ptr<OutputWindowController> outputs;
    int screensChanged = 0;
    QList<DisplayID> stopRequests;

    // Qt's three offscreen screens, or (fake) displays the test controls.
    explicit Rig(bool fakeDisplays = false)
    {
        std::unique_ptr<DisplayProvider> displays;
        if (fakeDisplays) {
            auto owned = std::make_unique<FakeDisplays>();
            fake = owned.get();
            displays = std::move(owned);
        } else {
            displays = std::make_unique<ScreenDisplays>();
        }
        outputs = std::make_unique<OutputWindowController>(
            std::move(displays), std::make_unique<RecordingViewFactory>(&log),
            std::make_unique<CountingSleepBlocker>(&sleep), watchdog, concealer);
        // The callbacks are attached once the controller is built, so changes reported during
        // construction are not counted.
        outputs->onScreensChanged = [this] { ++screensChanged; };
        outputs->onRequestStop = [this](DisplayID id) { stopRequests.append(id); };
    }

    DisplayID screen(int index) const { return outputs->availableScreens().at(index).id; }

    RecordingAudienceView* audience(DisplayID id) const
    {
        return static_cast<RecordingAudienceView*>(outputs->audienceView(id));
    }
    RecordingStageView* stage(DisplayID id) const { return static_cast<RecordingStageView*>(outputs->stageView(id)); }

    // Each call stores a complete configuration, so a parameter left out returns to its default:
    // calling again without the last argument enables the display.
    void configure(DisplayID id, OutputRole role, bool showsBackground = true, bool enabled = true)
    {
        OutputConfiguration configuration;
        configuration.displayID = id;
        configuration.role = role;
        configuration.isEnabled = enabled;
        configuration.theme.showsBackground = showsBackground;
        outputs->configure(configuration);
    }
};

SlidePtr lyricSlide(const QString& uuid, const QString& text, const QString& notes = {})
{
    auto slide = std::make_shared<Slide>(
        uuid, QString(), notes, QString(), true, RVColor::black, std::nullopt,
        QList<SlideElement>{textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans CJK KR"))}})});
    return slide;
}

OutputState stateWith(SlidePtr slide, SlidePtr next = nullptr)
{
    // Starts from the empty state, so whatever a test does not set is as in OutputState::empty.
    OutputState state = OutputState::empty;
    state.slide = std::move(slide);
    state.nextSlide = std::move(next);
    return state;
}

} // namespace

class tst_OutputWindowController : public QObject {
    Q_OBJECT

private slots:
    void displayIdentifiers_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<quint32>("expected");

        // FNV-1a 32 of each part followed by a zero byte.
        QTest::newRow("all empty") << QStringList{"", "", "", ""} << 0x4b95f515u;
        QTest::newRow("name only") << QStringList{"left", "", "", ""} << 0x4a694370u;
        QTest::newRow("monitor") << QStringList{"HDMI-1", "Samsung Electric Company", "LS27A600U", "H4ZR900123"}
                                 << 0x9f019fe4u;
        // The zero byte after each part keeps these two rows apart: ab and c hash as 61 62 00 63
        // 00 00 00, a and bc as 61 00 62 63 00 00 00. Without it both would hash the same bytes
        // and share an identifier.
        QTest::newRow("split ab|c") << QStringList{"ab", "c", "", ""} << 0xa9d0896du;
        QTest::newRow("split a|bc") << QStringList{"a", "bc", "", ""} << 0xe9daf5c1u;
    }

    void displayIdentifiers()
    {
        QFETCH(QStringList, parts);
        QFETCH(quint32, expected);
        QCOMPARE(Displays::identifier(parts[0], parts[1], parts[2], parts[3]), expected);
    }

    void screensAreListedPrimaryFirstUnderStableIdentifiers()
    {
        ScreenDisplays first;
        ScreenDisplays again;
        const QList<DisplayScreen> screens = first.screens();
        QCOMPARE(screens.size(), 3);
        QCOMPARE(screens[0].name, QStringLiteral("left"));
        QCOMPARE(screens[0].frame, QRect(0, 0, 1920, 1080));
        QCOMPARE(screens[1].frame, QRect(1920, 0, 1280, 720));
        for (int i = 0; i < screens.size(); ++i) {
            QCOMPARE(screens[i].id, Displays::identifier(*screens[i].screen));
            // A new provider, as after a restart, names the same displays alike.
            QCOMPARE(again.screens()[i].id, screens[i].id);
        }
        QCOMPARE(Displays::available(screens)[1].size, QSizeF(1280, 720));
        QVERIFY(Displays::isPrimaryDisplay(screens, screens[0].id));
        QVERIFY(!Displays::isPrimaryDisplay(screens, screens[2].id));
        QVERIFY(!Displays::isPrimaryDisplay({}, screens[0].id));
    }

    void suggestedOutputScreen_data()
    {
        QTest::addColumn<QList<QRect>>("frames");
        QTest::addColumn<int>("mainIndex");
        QTest::addColumn<int>("expected");

        // The main screen is left out and the largest area of the rest wins: 1920 x 1080 at index
        // 2 beats 1280 x 720 at index 1.
        QTest::newRow("largest other") << QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 720}, {3200, 0, 1920, 1080}}
                                       << 0 << 2;
        // Both others cover 2,073,600 pixels, one of them upright, so area alone ties and the
        // earlier entry is taken.
        QTest::newRow("equal area: first listed")
            << QList<QRect>{{0, 0, 1280, 720}, {1280, 0, 1920, 1080}, {3200, 0, 1080, 1920}} << 0 << 1;
        QTest::newRow("main is not the first") << QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1280, 720}} << 0 << 1;
        // -1 stands for no suggestion, given when there is no display besides the main one.
        QTest::newRow("only the main screen") << QList<QRect>{{0, 0, 1920, 1080}} << 0 << -1;
    }

    void suggestedOutputScreen()
    {
        QFETCH(QList<QRect>, frames);
        QFETCH(int, mainIndex);
        QFETCH(int, expected);
        QList<DisplayScreen> screens;
        // Ids start at 100 so that an index returned in place of an id fails. The choice needs
        // frames only, hence the null screen pointers.
        for (int i = 0; i < frames.size(); ++i)
            screens.append({quint32(100 + i), QString(), frames[i], nullptr});
        const std::optional<quint32> suggested = Displays::suggestedOutputScreen(screens, screens[mainIndex].id);
        QCOMPARE(suggested, expected < 0 ? std::nullopt : std::optional<quint32>(100 + expected));
    }

    void rolesOpenAndCloseWindowsOnThreeScreens()
    {
        Rig rig;
        // The left screen is the primary one and stays without a role, which lets the later checks
        // see that only configured displays get a window.
        const DisplayID left = rig.screen(0), middle = rig.screen(1), right = rig.screen(2);

        rig.configure(middle, OutputRole::audience);
        rig.configure(right, OutputRole::stage);

        OutputWindow* audienceWindow = rig.outputs->window(middle);
        QVERIFY(audienceWindow);
        QVERIFY(audienceWindow->isVisible());
        QCOMPARE(audienceWindow->geometry(), QRect(1920, 0, 1280, 720));
        QCOMPARE(audienceWindow->screen()->name(), QStringLiteral("middle"));
        // The window takes no focus, so the operator's key presses keep going to the program's own
        // window, and it stays above others without a frame.
        const Qt::WindowFlags flags = audienceWindow->flags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(rig.outputs->windowRole(middle), OutputRole::audience);
        QCOMPARE(rig.outputs->windowRole(right), OutputRole::stage);
        QVERIFY(!rig.outputs->window(left));
        QCOMPARE(rig.outputs->window(right)->geometry(), QRect(3200, 0, 1920, 1080));
        // The view fills its window.
        QTRY_COMPARE(rig.audience(middle)->item()->size(), QSizeF(1280, 720));
        QCOMPARE(rig.outputs->audioOutputDisplayID(), middle);
        QVERIFY(rig.outputs->hasLiveOutput());
        QVERIFY(rig.watchdog.isRunning());
        // Two windows are open but sleep is held once: the hold covers the time from the first
        // window to the last, which is why removing one window below releases nothing.
        QCOMPARE(rig.sleep.holds, 1);
        QCOMPARE(rig.sleep.reason, QStringLiteral("송출 중 — 화면보호기와 잠자기를 막습니다"));
        QCOMPARE(rig.screensChanged, 2);
        // Neither is on the primary display: no stop button.
        QVERIFY(!rig.audience(middle)->escapeControl);
        QVERIFY(!rig.stage(right)->escapeButton);

        rig.outputs->removeOutput(right);
        QVERIFY(!rig.outputs->window(right));
        QVERIFY(!rig.outputs->configuration(right));
        QVERIFY(rig.outputs->window(middle));
        QCOMPARE(rig.sleep.releases, 0);

        // Configurations go together with the windows, so nothing is left to be listed as missing.
        // The end of the last window also stops the watchdog and releases the sleep hold.
        rig.outputs->removeAllOutputs();
        QVERIFY(!rig.outputs->hasLiveOutput());
        QVERIFY(!rig.outputs->configuration(middle));
        QVERIFY(rig.outputs->missingDisplays().isEmpty());
        QVERIFY(!rig.watchdog.isRunning());
        QCOMPARE(rig.sleep.releases, 1);
        QVERIFY(rig.concealer.concealedDisplays().isEmpty());
        // Closed views are destroyed from the event loop.
        QTRY_VERIFY(rig.log.audiences.isEmpty() && rig.log.stages.isEmpty());
    }

    void primaryDisplayKeepsPointerAndOffersStop()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        // The pointer lies over display 1 on purpose: it stays visible there because the display
        // is primary, not because the pointer is elsewhere.
        rig.fake->pointer = QPoint(100, 100);
        rig.configure(1, OutputRole::audience);
        QVERIFY(rig.audience(1)->escapeControl);
        QVERIFY(rig.concealer.concealedDisplays().isEmpty());

        // Pointer elsewhere: display 2 keeps it too.
        rig.configure(2, OutputRole::stage);
        QVERIFY(rig.concealer.concealedDisplays().isEmpty());
        // The pointer's place counts when the window opens, so the window of display 2 is closed
        // and opened again after the pointer has moved to x 2500, inside its columns 1920 to 3839.
        rig.outputs->removeOutput(2);
        // Pointer over display 2 when its window opens: hidden there.
        rig.fake->pointer = QPoint(2500, 500);
        rig.configure(2, OutputRole::audience);
        QCOMPARE(rig.concealer.concealedDisplays(), QSet<CursorConcealer::DisplayID>{2});
        QVERIFY(!rig.audience(2)->escapeControl);
    }

    void audioOutputChoice_data()
    {
        QTest::addColumn<bool>("lowShowsBackground");
        QTest::addColumn<bool>("highShowsBackground");
        QTest::addColumn<int>("expected");

        // The sound goes to the lowest id among the audience displays that show backgrounds, and
        // to the lowest id of all if none does: 5 wins only when 2 shows none and 5 does.
        QTest::newRow("only the higher shows backgrounds") << false << true << 5;
        QTest::newRow("both show backgrounds") << true << true << 2;
        QTest::newRow("neither shows backgrounds") << false << false << 2;
    }

    void audioOutputChoice()
    {
        QFETCH(bool, lowShowsBackground);
        QFETCH(bool, highShowsBackground);
        QFETCH(int, expected);

        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        rig.fake->attach(5, QRect(3840, 0, 1920, 1080));
        // Display 5 is configured first, so a choice by order of opening would give 5 where 2 is
        // expected.
        rig.configure(5, OutputRole::audience, highShowsBackground);
        rig.configure(2, OutputRole::audience, lowShowsBackground);

        QCOMPARE(rig.outputs->audioOutputDisplayID(), quint32(expected));
        // Sound and frames come from the same view, and that view alone carries the audio flag.
        QCOMPARE(rig.outputs->frameSourceView(), rig.outputs->audienceView(expected));
        QCOMPARE(rig.audience(2)->audioOutput, expected == 2);
        QCOMPARE(rig.audience(5)->audioOutput, expected == 5);
        QCOMPARE(rig.outputs->playbackTargets(),
                 (QList<AudienceDisplayView*>{rig.outputs->audienceView(2), rig.outputs->audienceView(5)}));

        // The chosen display goes: the sound moves to the other one.
        rig.outputs->removeOutput(quint32(expected));
        // The choice is made again on removal, without a new apply or configure call. With one
        // display left it gets the sound whether or not it shows backgrounds.
        const quint32 other = expected == 2 ? 5 : 2;
        QCOMPARE(rig.outputs->audioOutputDisplayID(), other);
    }

    void shareViewIsTheFrameSourceWithoutDisplays()
    {
        // No display is attached at all, as the share window does not need one. It provides the
        // frames and takes the playback commands, yet there is no audio display, because it has no
        // display id.
        Rig rig(true);
        rig.outputs->showShareWindow(SlideTheme::sanctuary());
        QCOMPARE(rig.outputs->frameSourceView(), rig.outputs->shareView());
        QCOMPARE(rig.outputs->playbackTargets(), QList<AudienceDisplayView*>{rig.outputs->shareView()});
        QVERIFY(!rig.outputs->audioOutputDisplayID());
        rig.outputs->hideShareWindow();
    }

    void roleChangeReplacesWindowAndThemeChangeRedrawsOnce()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        rig.configure(2, OutputRole::audience);
        OutputWindow* first = rig.outputs->window(2);
        RecordingAudienceView* view = rig.audience(2);

        // Same role, another theme: window and view stay, one redraw.
        rig.configure(2, OutputRole::audience, false);
        QCOMPARE(rig.outputs->window(2), first);
        QCOMPARE(rig.audience(2), view);
        // Turning off showsBackground changes the theme, which costs the one redraw counted here.
        QCOMPARE(view->redraws, 1);
        // The same theme again: nothing redrawn.
        rig.configure(2, OutputRole::audience, false);
        QCOMPARE(view->redraws, 1);

        // Another role: a new window with a new view.
        QSignalSpy destroyed(first, &QObject::destroyed);
        rig.configure(2, OutputRole::stage);
        QVERIFY(rig.outputs->window(2) != first);
        QVERIFY(!rig.outputs->audienceView(2));
        QVERIFY(rig.stage(2));
        QTRY_COMPARE(destroyed.count(), 1);
    }

    void disabledAndMissingDisplays()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        rig.configure(2, OutputRole::audience);
        // The last argument disables the output: its window closes but the configuration stays.
        // With its display still attached, the output is not listed as missing.
        rig.configure(2, OutputRole::audience, true, false);
        QVERIFY(!rig.outputs->window(2));
        QVERIFY(rig.outputs->configuration(2));
        QVERIFY(rig.outputs->missingDisplays().isEmpty());

        // A display not attached: stored, listed missing, opened when it comes.
        rig.configure(7, OutputRole::audience);
        QVERIFY(!rig.outputs->window(7));
        QCOMPARE(rig.outputs->missingDisplays(), QList<quint32>{7});
        const OutputState live = stateWith(lyricSlide("A", "주 하나님"));
        // Applied while display 7 is absent, so the window opened later can only have this slide
        // from the state the controller kept.
        rig.outputs->apply(live, false);
        const int changesBefore = rig.screensChanged;
        rig.fake->attach(7, QRect(3840, 0, 1280, 1024));
        QVERIFY(rig.outputs->window(7));
        QCOMPARE(rig.audience(7)->lastState.slide, live.slide);
        QVERIFY(!rig.audience(7)->lastAnimated);
        QVERIFY(rig.outputs->missingDisplays().isEmpty());
        QCOMPARE(rig.screensChanged, changesBefore + 1);

        // Unplugged while live: window gone, configuration kept, media paused.
        RecordingAudienceView* view = rig.audience(7);
        rig.fake->detach(7);
        // The closed view can still be read here because it is destroyed only from the event loop,
        // which has not run since the detach.
        QCOMPARE(view->pauses, 1);
        QVERIFY(!rig.outputs->window(7));
        QCOMPARE(rig.outputs->missingDisplays(), QList<quint32>{7});
        // Display 2 is disabled and 7 is gone, so no window is left and the sleep hold is given
        // back.
        QVERIFY(!rig.sleep.held);
        // Back again: the same configuration, the current picture.
        rig.fake->attach(7, QRect(3840, 0, 1280, 1024));
        QCOMPARE(rig.audience(7)->lastState.slide, live.slide);
    }

    void applyFansOutInOrder()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        rig.fake->attach(3, QRect(3840, 0, 1920, 1080));
        // The roles are given in the order 3, 2, 1 so that the log below can show another order:
        // audience displays by id, then the share window, then the stage.
        rig.configure(3, OutputRole::audience);
        rig.configure(2, OutputRole::audience);
        rig.configure(1, OutputRole::stage);
        rig.outputs->showShareWindow(SlideTheme::sanctuary());
        rig.log.calls.clear();

        OutputState state = stateWith(lyricSlide("A", "은혜 아니면", "천천히"), lyricSlide("B", "나 서지 못하네"));
        // The padding is there to be removed: the stage shows the message without the outer
        // spaces.
        state.message.text = QStringLiteral("  주차 안내  ");
        state.message.isVisible = true;
        state.message.destination = MessageState::Destination::both;
        rig.outputs->apply(state, true);

        QCOMPARE(rig.log.calls, (QStringList{"audience 2 apply", "audience 3 apply", "share apply", "stage content"}));
        QVERIFY(rig.audience(2)->lastAnimated && rig.outputs->shareView());
        const StageContent& stage = rig.stage(1)->content;
        QCOMPARE(stage.current, StagePanel::makeText(QStringLiteral("은혜 아니면")));
        QCOMPARE(stage.next, StagePanel::makeText(QStringLiteral("나 서지 못하네")));
        QCOMPARE(stage.notes, QStringLiteral("천천히"));
        QCOMPARE(stage.message, QStringLiteral("주차 안내"));
        QCOMPARE(rig.outputs->state().slide, state.slide);
        // Of the audience displays 2 and 3 the lower id hosts the web page.
        QCOMPARE(rig.outputs->webPageHostDisplay(), quint32(2));

        // The same state again redraws no stage view.
        const int redraws = rig.stage(1)->redraws;
        rig.outputs->apply(state, false);
        QCOMPARE(rig.stage(1)->redraws, redraws);
        rig.outputs->hideShareWindow();
    }

    // The relay feeds the mirror frames of the output host, where nobody asks
    // it to look again: it follows the frame source wherever that changes.
    void relayFollowsTheFrameSourceWithoutBeingAsked()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        rig.configure(1, OutputRole::audience);
        rig.configure(2, OutputRole::audience);
        FedPlayer first;
        FedPlayer second;
        // The players are set by hand after the windows opened, so the apply call below is what
        // gives the relay the occasion to pick one up.
        rig.audience(1)->framePlayer = &first.player;
        rig.audience(2)->framePlayer = &second.player;
        rig.outputs->apply(OutputState(), false);
        QCOMPARE(rig.outputs->frameRelay()->player(), &first.player);

        // The window whose frames were relayed closes: the other display's, at once.
        rig.outputs->removeOutput(1);
        QCOMPARE(rig.outputs->frameRelay()->player(), &second.player);

        // The view makes a player of its own and says so.
        FedPlayer third;
        // Assigning the player tells the controller nothing; the call to onFrameSourceChanged,
        // which the controller installed on the view, makes the relay look again.
        rig.audience(2)->framePlayer = &third.player;
        QVERIFY(rig.audience(2)->onFrameSourceChanged);
        rig.audience(2)->onFrameSourceChanged();
        QCOMPARE(rig.outputs->frameRelay()->player(), &third.player);

        // Without an audience display, the share window's frames, while it is open.
        rig.outputs->removeAllOutputs();
        QVERIFY(!rig.outputs->frameRelay()->hasSource());
        rig.outputs->showShareWindow(SlideTheme::sanctuary());
        auto* share = static_cast<RecordingAudienceView*>(rig.outputs->shareView());
        QVERIFY(share && share->onFrameSourceChanged);
        share->framePlayer = &first.player;
        share->onFrameSourceChanged();
        QCOMPARE(rig.outputs->frameRelay()->player(), &first.player);
        rig.outputs->hideShareWindow();
        QVERIFY(!rig.outputs->frameRelay()->hasSource());
    }

    void relayAndMeterFollowTheFrameSource()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.configure(1, OutputRole::audience);
        FedPlayer player;
        rig.audience(1)->framePlayer = &player.player;
        QList<std::optional<PlaybackReading>> readings;
        // An empty reading is recorded like any other, as it is how the controller reports that a
        // measurement has ended.
        rig.outputs->onPlaybackReading = [&readings](const std::optional<PlaybackReading>& reading) {
            readings.append(reading);
        };

        rig.outputs->apply(OutputState(), false);
        QCOMPARE(rig.outputs->frameRelay()->player(), &player.player);
        QVERIFY(rig.outputs->frameRelay()->hasSource());
        // Having a player is not enough: the meter runs only while measuring is switched on and a
        // source exists.
        QVERIFY(!rig.outputs->playbackMeter().isRunning());

        rig.outputs->setMeasuresPlayback(true);
        QVERIFY(rig.outputs->playbackMeter().isRunning());
        QCOMPARE(rig.outputs->playbackMeter().player(), &player.player);

        // The media went off air: the relay lets go and the measurement ends.
        rig.audience(1)->framePlayer = nullptr;
        // Clearing the player does not notify anyone, so the controller is asked to look again.
        rig.outputs->refreshFrameSource();
        QVERIFY(!rig.outputs->frameRelay()->hasSource());
        QVERIFY(!rig.outputs->playbackMeter().isRunning());
        QCOMPARE(readings.size(), 1);
        QVERIFY(!readings.first());

        // A new player on air: the relay follows it before apply returns, so the
        // program mirror, told of the state after the outputs, shows its frames.
        rig.audience(1)->framePlayer = &player.player;
        // Measuring was never switched off, so the meter starts again by itself once apply finds a
        // player.
        rig.outputs->apply(OutputState(), false);
        QCOMPARE(rig.outputs->frameRelay()->player(), &player.player);
        QVERIFY(rig.outputs->playbackMeter().isRunning());
        // Switching off by hand ends the measurement too and adds the second report.
        rig.outputs->setMeasuresPlayback(false);
        QVERIFY(!rig.outputs->playbackMeter().isRunning());
        QCOMPARE(readings.size(), 2);
    }

    void stageContent_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("capture");

        QTest::newRow("live") << ""
                              << "text" << false;
        QTest::newRow("black") << "black"
                               << "empty" << false;
        QTest::newRow("cleared") << "cleared"
                                 << "empty" << false;
        QTest::newRow("capture") << "capture"
                                 << "empty" << true;
        // Black wins over capture: the current panel is empty and the capture is not shown,
        // although its flag is set.
        QTest::newRow("capture under black") << "capture black"
                                             << "empty" << false;
    }

    void stageContent()
    {
        QFETCH(QString, flags);
        QFETCH(QString, current);
        QFETCH(bool, capture);

        Rig rig(true);
        rig.fake->attach(4, QRect(0, 0, 1920, 1080));
        rig.configure(4, OutputRole::stage);
        OutputState state = stateWith(lyricSlide("A", "첫 줄"), lyricSlide("B", "다음 줄"));
        // The flags are found by substring, so "capture black" sets two of them and an empty text
        // sets none.
        state.isBlack = flags.contains("black");
        state.isCleared = flags.contains("cleared");
        state.showsCapture = flags.contains("capture");
        rig.outputs->apply(state, true);

        const StageContent& content = rig.stage(4)->content;
        const QString kind = content.current.kind == StagePanel::Kind::text    ? "text"
                             : content.current.kind == StagePanel::Kind::empty ? "empty"
                                                                               : "picture";
        QCOMPARE(kind, current);
        // The next lyric stays, also while black or cleared.
        QCOMPARE(content.next, StagePanel::makeText(QStringLiteral("다음 줄")));
        QCOMPARE(rig.stage(4)->showsCapture, capture);
    }

    void watchdogRecoveryIsReportedOnce()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(3, QRect(1920, 0, 1920, 1080));
        // Inside display 3, so that its window hides the pointer and the watchdog has something to
        // restore.
        rig.fake->pointer = QPoint(2000, 10);
        rig.configure(3, OutputRole::audience);
        QCOMPARE(rig.concealer.concealedDisplays(), QSet<CursorConcealer::DisplayID>{3});
        int recovered = 0;
        rig.outputs->onMainThreadRecovered = [&recovered] { ++recovered; };

        // Announced before the check, because QTest has to know the expected message in advance;
        // the test fails if it never comes.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Vesperon: 메인 스레드가"));
        // A time ten seconds ahead makes the main thread look stalled without a real wait.
        QVERIFY(rig.watchdog.checkOnce(MainThreadWatchdog::Clock::now() + 10s));
        QCOMPARE(rig.emergencyRestores, 1);

        // The emergency restore and its report are separate: the next apply tells of the recovery,
        // and no display is listed as concealed any more.
        rig.outputs->apply(OutputState::empty, false);
        QCOMPARE(recovered, 1);
        QVERIFY(rig.concealer.concealedDisplays().isEmpty());
        rig.outputs->apply(OutputState::empty, false);
        QCOMPARE(recovered, 1);
    }

    void stopButtonAsksToStopAndMayCloseItsOwnWindow()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        rig.configure(1, OutputRole::audience);
        rig.configure(2, OutputRole::stage);

        rig.audience(1)->onRequestStop();
        QCOMPARE(rig.stopRequests, QList<DisplayID>{1});
        QVERIFY(rig.outputs->window(1) && rig.outputs->window(2));

        // The live controller answers by stopping everything, from inside the press.
        rig.outputs->onRequestStop = [&rig](DisplayID) { rig.outputs->removeAllOutputs(); };
        // The callback runs inside a call made through the stage view, whose window it removes.
        // The view must outlive that call, which is why its destruction waits for the event loop.
        rig.stage(2)->onRequestStop();
        QVERIFY(!rig.outputs->hasLiveOutput());
        QTRY_VERIFY(rig.log.audiences.isEmpty() && rig.log.stages.isEmpty());
    }

    void aDisplayWindowClosedByTheWindowManagerWaitsForItsRoleToEnd()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        rig.configure(2, OutputRole::audience);
        QList<DisplayID> closed;
        rig.outputs->onWindowClosed = [&closed](DisplayID id) { closed.append(id); };
        OutputWindow* window = rig.outputs->window(2);
        QVERIFY(window && window->isVisible());

        // Alt+F4 or the task bar: the window stays until the live side ends the role.
        window->close();
        QCOMPARE(closed, QList<DisplayID>{2});
        QCOMPARE(rig.outputs->window(2), window);
        QVERIFY(window->isVisible());
        QVERIFY(rig.outputs->hasLiveOutput());

        // The live side answers from inside the close, as the roles do.
        rig.outputs->onWindowClosed = [&rig, &closed](DisplayID id) {
            closed.append(id);
            rig.outputs->removeOutput(id);
        };
        window->close();
        QCOMPARE(closed, (QList<DisplayID>{2, 2}));
        QVERIFY(!rig.outputs->window(2));
        QVERIFY(!rig.outputs->hasLiveOutput());
    }

    void shareWindow()
    {
        Rig rig(true);
        int closedByUser = 0;
        rig.outputs->onShareWindowClosed = [&closedByUser] { ++closedByUser; };
        OutputState state = stateWith(lyricSlide("A", "나의 갈 길"));
        // State and crossfade are set before the share window exists, so the checks on its view
        // show that a late window is given both.
        rig.outputs->apply(state, false);
        rig.outputs->setCrossfadeDuration(1.2);

        rig.outputs->showShareWindow(SlideTheme::sanctuary());
        OutputWindow* window = rig.outputs->shareWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("Vesperon 화면 공유"));
        QCOMPARE(window->size(), QSize(960, 540));
        QVERIFY(!window->flags().testFlag(Qt::FramelessWindowHint));
        auto* view = static_cast<RecordingAudienceView*>(rig.outputs->shareView());
        QCOMPARE(view->lastState.slide, state.slide);
        QCOMPARE(view->crossfade, 1.2);
        QVERIFY(!view->audioOutput);

        SlideTheme other = SlideTheme::sanctuary();
        // A single changed field makes the theme different. The open window is kept and its view
        // redrawn once, as for a display.
        other.safeAreaInset = 0.05;
        rig.outputs->showShareWindow(other);
        QCOMPARE(rig.outputs->shareWindow(), window);
        QCOMPARE(view->redraws, 1);

        // The program closes it: no callback.
        rig.outputs->hideShareWindow();
        QVERIFY(!rig.outputs->isShareWindowOpen());
        QCOMPARE(closedByUser, 0);

        // The user closes it: hidden, then the callback.
        rig.outputs->showShareWindow(other);
        // Reopening makes a new view, so it is fetched again. After the close it serves only as an
        // address to look for in the log.
        auto* reopened = static_cast<RecordingAudienceView*>(rig.outputs->shareView());
        rig.outputs->shareWindow()->close();
        QVERIFY(!rig.outputs->isShareWindowOpen());
        QCOMPARE(closedByUser, 1);
        QTRY_VERIFY(!rig.log.audiences.contains(reopened));
    }

    void shareWindowProportions_data()
    {
        QTest::addColumn<QSize>("previous");
        QTest::addColumn<QSize>("proposed");
        QTest::addColumn<QSize>("kept");
        // The side that moved further leads and the other is worked out at 16:9. Here only the
        // width changed, so 1280 gives 1280 x 9 / 16 = 720.
        QTest::newRow("wider") << QSize(960, 540) << QSize(1280, 540) << QSize(1280, 720);
        QTest::newRow("taller") << QSize(960, 540) << QSize(960, 720) << QSize(1280, 720);
        QTest::newRow("corner drag, width leads") << QSize(960, 540) << QSize(1200, 600) << QSize(1200, 675);
        // Width grows by 40 and height by 360, so height leads: 900 x 16 / 9 = 1600.
        QTest::newRow("corner drag, height leads") << QSize(960, 540) << QSize(1000, 900) << QSize(1600, 900);
        QTest::newRow("narrower") << QSize(960, 540) << QSize(480, 540) << QSize(480, 270);
        // With no earlier size to compare, the width leads: 800 x 9 / 16 = 450.
        QTest::newRow("no earlier size") << QSize() << QSize(800, 800) << QSize(800, 450);
        QTest::newRow("already 16:9") << QSize(960, 540) << QSize(1920, 1080) << QSize(1920, 1080);
    }

    void shareWindowProportions()
    {
        QFETCH(QSize, previous);
        QFETCH(QSize, proposed);
        QFETCH(QSize, kept);
        QCOMPARE(OutputWindow::keptAspect(previous, proposed, OutputWindow::shareAspect), kept);
    }

    void shareWindowKeepsItsProportionsWhileResized()
    {
        Rig rig(true);
        rig.outputs->showShareWindow(SlideTheme::sanctuary());
        OutputWindow* window = rig.outputs->shareWindow();
        QVERIFY(window);
        // Only the width grows, from 960 to 1280, so the height follows to 720. The correction may
        // come after resize returns, hence the waiting comparison.
        window->resize(1280, 540);
        QTRY_COMPARE(window->size(), QSize(1280, 720));
        // Now only the height changes, from 720 to 360, and the width follows to 640. This relies
        // on the first correction being complete.
        window->resize(1280, 360);
        QTRY_COMPARE(window->size(), QSize(640, 360));
        rig.outputs->hideShareWindow();
    }

    void crossfadeAndDeviceReachAudienceViews()
    {
        Rig rig(true);
        rig.fake->attach(1, QRect(0, 0, 1920, 1080));
        rig.fake->attach(2, QRect(1920, 0, 1920, 1080));
        rig.configure(2, OutputRole::audience);
        // Display 2 is open at this point and display 1 is not, which covers both ways the values
        // reach a view: passed on at once, or given on opening.
        rig.outputs->setCrossfadeDuration(0.8);
        rig.outputs->setAudioOutputDeviceUID(QStringLiteral("alsa_output.usb"));
        QCOMPARE(rig.audience(2)->crossfade, 0.8);
        QCOMPARE(rig.audience(2)->deviceUID, QStringLiteral("alsa_output.usb"));
        // A window opened later takes both.
        rig.configure(1, OutputRole::audience);
        QCOMPARE(rig.audience(1)->crossfade, 0.8);
        QCOMPARE(rig.audience(1)->deviceUID, QStringLiteral("alsa_output.usb"));

        SlideTheme theme = SlideTheme::sanctuary();
        theme.autoFit = false;
        // setTheme changes the stored configuration of the displays and redraws their views; an
        // equal theme is recognised and redraws nothing.
        rig.outputs->setTheme(theme);
        QCOMPARE(rig.audience(1)->redraws, 1);
        QCOMPARE(rig.outputs->configuration(2)->theme, theme);
        rig.outputs->setTheme(theme);
        QCOMPARE(rig.audience(1)->redraws, 1);
    }
};

int main(int argc, char** argv)
{
    // The recorders draw nothing; the basic loop renders on this thread, and
    // the windows opened and closed by the dozen leave no render thread behind.
    qputenv("QSG_RENDER_LOOP", "basic");
    // The screens must be in place before the application is constructed, as the platform plugin
    // is loaded there. Only rigs without fake displays list them.
    useOffscreenScreens(threeScreens());
    QGuiApplication app(argc, argv);
    tst_OutputWindowController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OutputWindowController.moc"
