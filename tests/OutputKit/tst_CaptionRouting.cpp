/*
 * Drives a real OutputWindowController on offscreen screens and checks which words reach each
 * caption output: broadcast displays, the broadcast window, NDI and the bars on audience displays.
 * A Rig holds one OutputState; its helpers change a field and apply the whole state again.
 * Audience views are recorders whose fields are read, while broadcast views are the real ones. For
 * NDI the fake library is put where the program searches, and the test opens the same file, so
 * both sides work on one set of counters. Test slots run in the order they are declared, which the
 * test without a runtime depends on.
 */
#include "RecordingViews.h"
#include "SilentCursorBackend.h"

#include "FakeNDI.h"

#include <LiveKit/LiveController.h>
#include <OutputKit/Outputs/CursorConcealer.h>
#include <OutputKit/Outputs/MainThreadWatchdog.h>
#include <OutputKit/Outputs/OutputWindow.h>
#include <OutputKit/Outputs/OutputWindowController.h>
#include <OutputKit/Outputs/ScreenDisplays.h>
#include <SongKit/Model/Slide.h>
#include <Support/OffscreenScreens.h>
#include <Support/SettingsSandbox.h>
#include <Support/SongFixtures.h>

#include <Platform/Settings/Settings.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

using namespace vesperon;
using namespace vesperon::test;
using namespace std::chrono_literals;

namespace {

// The output window controller on Qt's three offscreen screens, with
// recording audience views and the real broadcast views.
struct Rig {
    // The recording views use the log until they are destroyed. Members are destroyed in reverse
    // order, so outputs, declared later, takes its views down while the log still stands; sleep,
    // concealer and watchdog come before outputs likewise.
    ViewLog log;
    CountingSleepBlocker::Counts sleep;
    CursorConcealer concealer{std::make_unique<SilentCursorBackend>(), [](const QList<std::uint32_t>&) {}};
    // The callback captures this, so a Rig must stay where it was built.
    MainThreadWatchdog watchdog{[this] { return concealer.emergencyShowAll(); }, 20ms};
    std::unique_ptr<OutputWindowController> outputs;
    // The whole state on air. Helpers change single fields, so a slide stays in it while a caption
    // or black comes and goes.
    OutputState state = OutputState::empty;

    Rig()
    {
        outputs = std::make_unique<OutputWindowController>(
            std::make_unique<ScreenDisplays>(), std::make_unique<RecordingViewFactory>(&log),
            std::make_unique<CountingSleepBlocker>(&sleep), watchdog, concealer);
    }

    // Valid for 0 to 2, the three screens set up in main.
    quint32 screen(int index) const { return outputs->availableScreens().at(index).id; }

    // Returns null when the controller made no broadcast view for that screen, so callers that use
    // the view should check it first.
    BroadcastOutputView* openBroadcast(int screenIndex, const BroadcastStyle& style = {})
    {
        OutputConfiguration configuration;
        configuration.displayID = screen(screenIndex);
        configuration.role = OutputRole::broadcast;
        configuration.broadcastStyle = style;
        outputs->configure(configuration);
        BroadcastOutputView* view = outputs->broadcastView(configuration.displayID);
        if (view)
            view->setCrossfadeDuration(0.2);
        return view;
    }

    // Leaves the role at its default, which has to be the audience role for a view to be found
    // below.
    RecordingAudienceView* openAudience(int screenIndex)
    {
        OutputConfiguration configuration;
        configuration.displayID = screen(screenIndex);
        outputs->configure(configuration);
        // The cast holds because the rig's factory makes audience views of this type only.
        return static_cast<RecordingAudienceView*>(outputs->audienceView(configuration.displayID));
    }

    // Also lifts black, so a "slide" step after "black" shows its words. The slide's id comes from
    // the text: the same text gives a new slide object with the same id.
    void showSlide(const QString& text)
    {
        state.slide = std::make_shared<Slide>(
            QStringLiteral("s-") + text, QString(), QString(), QString(), true, RVColor::black, std::nullopt,
            QList<SlideElement>{textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans CJK KR"))}})});
        state.isBlack = false;
        outputs->apply(state, false);
    }
    void setBlack(bool black)
    {
        state.isBlack = black;
        outputs->apply(state, false);
    }
    void setCaption(const QString& text)
    {
        // An empty text clears the caption. Unlike slides and black, caption changes are applied
        // as animated.
        state.liveCaption = text;
        outputs->apply(state, true);
    }
    void setPriority(CaptionPriority priority)
    {
        state.captionPriority = priority;
        outputs->apply(state, true);
    }
    void setCaptionsOnAudience(bool shows)
    {
        state.captionsOnAudience = shows;
        outputs->apply(state, true);
    }

    // One step of a routing row: "slide 가사", "black", "unblack", "caption 말씀",
    // "priority caption", "priority slide".
    void run(const QString& step)
    {
        // Takes everything after the first space: "slide 주 하나님" gives "주 하나님", and "caption "
        // gives an empty text, which clears the caption. Further white space is kept, as the row
        // about white space needs.
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (step.startsWith(QLatin1String("slide ")))
            showSlide(argument);
        else if (step == QLatin1String("black"))
            setBlack(true);
        else if (step == QLatin1String("unblack"))
            setBlack(false);
        else if (step.startsWith(QLatin1String("caption")))
            setCaption(argument);
        else if (step == QLatin1String("priority caption"))
            setPriority(CaptionPriority::caption);
        else if (step == QLatin1String("priority slide"))
            setPriority(CaptionPriority::slide);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
};

// "fade 가사" or "cut 말씀": the words shown and how the last change came.
QString shown(const BroadcastOutputView& view)
{
    return (view.fadesTextChanges() ? QStringLiteral("fade ") : QStringLiteral("cut ")) + view.text();
}

// The controls of the stand-in NDI library, loaded from where the program's
// own search finds it.
struct FakeNDI {
    // Stays open until the process ends, so the function pointers below remain valid for all
    // tests.
    void* handle = nullptr;
    FakeNDIReset reset = nullptr;
    FakeNDISetInitializeResult setInitializeResult = nullptr;
    FakeNDISetConnections setConnections = nullptr;
    FakeNDITakeSnapshot takeSnapshot = nullptr;

    bool open(const QString& path)
    {
        // Opening a file that is already loaded gives the same library again, so these controls
        // act on the state the program's sender changes. A copy under another path would have a
        // state of its own.
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        reset = reinterpret_cast<FakeNDIReset>(dlsym(handle, "fakeNDI_reset"));
        setInitializeResult =
            reinterpret_cast<FakeNDISetInitializeResult>(dlsym(handle, "fakeNDI_setInitializeResult"));
        setConnections = reinterpret_cast<FakeNDISetConnections>(dlsym(handle, "fakeNDI_setConnections"));
        takeSnapshot = reinterpret_cast<FakeNDITakeSnapshot>(dlsym(handle, "fakeNDI_snapshot"));
        // dlsym gives null for a name it does not find, so open succeeds only when all four
        // controls are there.
        return reset && setInitializeResult && setConnections && takeSnapshot;
    }
    // Needs a successful open before it. Each call takes a fresh copy under the library's lock, so
    // values from two calls may come from different moments.
    FakeNDISnapshot snapshot() const
    {
        FakeNDISnapshot s{};
        takeSnapshot(&s);
        return s;
    }
};

} // namespace

class tst_CaptionRouting : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

    // One directory stays empty and the other gets the library. Each NDI test points
    // NDI_RUNTIME_DIR_V6 at one of them before it starts NDI.
    QTemporaryDir m_noRuntime;
    QTemporaryDir m_runtime;
    FakeNDI m_fake;

private slots:
    void initTestCase()
    {
        QVERIFY(m_noRuntime.isValid() && m_runtime.isValid());
        // The program's own search finds the stand-in as the vendor's runtime.
        const QString runtimePath = m_runtime.filePath(QStringLiteral("libndi.so.6"));
        QVERIFY(QFile::copy(QStringLiteral(FAKE_NDI_COMPLETE), runtimePath));
        // Opens the copy rather than the built file, as the copy is the one the program will load.
        QVERIFY(m_fake.open(runtimePath));
    }

    // Priority, the steps in order, and what the broadcast display shows after each.
    void routing_data()
    {
        // Both lists have one entry per step. In the rows below a caption that follows a caption
        // cuts; changes from nothing, and to or from slide text, fade.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        // The first caption waits behind the slide. Black takes the slide's words away, so the
        // waiting caption fades in, and the longer caption after it cuts.
        QTest::newRow("slide priority keeps the slide until black")
            << QStringList{"slide 주 하나님", "caption 오늘 말씀은", "black", "caption 오늘 말씀은 요한복음"}
            << QStringList{"fade 주 하나님", "fade 주 하나님", "fade 오늘 말씀은", "cut 오늘 말씀은 요한복음"};
        // Nothing is shown after the first step, hence "fade " with no words. The empty caption at
        // the end gives the place back to the slide, which was not sent again.
        QTest::newRow("caption priority replaces the slide and gives it back")
            << QStringList{"priority caption", "slide 주 하나님", "caption 오늘 말씀은", "caption "}
            << QStringList{"fade ", "fade 주 하나님", "fade 오늘 말씀은", "fade 주 하나님"};
        QTest::newRow("captions without a slide cut after the first")
            << QStringList{"caption 첫째", "caption 둘째", "caption 셋째", "slide 찬양"}
            << QStringList{"fade 첫째", "cut 둘째", "cut 셋째", "fade 찬양"};
        // The first caption is still in the state beneath the slide, so black alone brings it
        // back.
        QTest::newRow("the caption back after slide text fades, the next cuts")
            << QStringList{"caption 첫째", "slide 찬양", "black", "caption 둘째"}
            << QStringList{"fade 첫째", "fade 찬양", "fade 첫째", "cut 둘째"};
        // The third step hands over " \n\t ". Even with caption priority that counts as no
        // caption, and the slide stays.
        QTest::newRow("white space is no caption")
            << QStringList{"priority caption", "slide 찬양", "caption  \n\t ", "caption 말씀"}
            << QStringList{"fade ", "fade 찬양", "fade 찬양", "fade 말씀"};
        // The last two steps send no words; both texts are already in the state and only the
        // choice between them changes.
        QTest::newRow("switching priority moves the words")
            << QStringList{"slide 찬양", "caption 말씀", "priority caption", "priority slide"}
            << QStringList{"fade 찬양", "fade 찬양", "fade 말씀", "fade 찬양"};
        // Black does not remove the slide from the state, so lifting it brings the same words
        // back.
        QTest::newRow("black empties slide text")
            << QStringList{"slide 찬양", "black", "unblack"} << QStringList{"fade 찬양", "fade ", "fade 찬양"};
    }

    void routing()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);

        Rig rig;
        BroadcastOutputView* view = rig.openBroadcast(1);
        QVERIFY(view);
        QStringList seen;
        for (const QString& step : steps) {
            rig.run(step);
            // Read after each step, as the view tells only how its latest change came.
            seen << shown(*view);
            // NDI is handed the same words, running or not.
            QCOMPARE(rig.outputs->captions().ndi().text(), view->text());
        }
        QCOMPARE(seen, expected);
    }

    void sameWordsRedrawNothing()
    {
        Rig rig;
        BroadcastOutputView* view = rig.openBroadcast(1);
        RecordingAudienceView* audience = rig.openAudience(0);
        // Needed for the recorder to be given any caption, as the bars are off in the empty state.
        rig.setCaptionsOnAudience(true);
        rig.setCaption(QStringLiteral("말씀"));
        // Both counts are taken after the setup, so only the two repeated applies below could
        // raise them.
        const int draws = view->drawCount();
        // The spaces on both sides pick out the recorders' caption entries, such as "audience 3
        // caption 말씀".
        const int captionCalls = rig.log.calls.filter(QStringLiteral(" caption ")).size();

        // The same state again, and a priority change that leaves the words as they are.
        rig.outputs->apply(rig.state, true);
        // No slide is up, so the caption is shown under either priority.
        rig.setPriority(CaptionPriority::caption);
        QCOMPARE(view->drawCount(), draws);
        QCOMPARE(rig.log.calls.filter(QStringLiteral(" caption ")).size(), captionCalls);
        QCOMPARE(audience->caption, QStringLiteral("말씀"));
    }

    void audienceCaptionBarsFollowTheSwitch()
    {
        Rig rig;
        RecordingAudienceView* left = rig.openAudience(0);
        rig.outputs->showShareWindow(SlideTheme::sanctuary());
        auto* share = static_cast<RecordingAudienceView*>(rig.outputs->shareView());

        rig.setCaption(QStringLiteral("첫 문장"));
        // The caption is already in the state, but the switch is still off.
        QCOMPARE(left->caption, QString());

        rig.setCaptionsOnAudience(true);
        // Turning the switch on shows the caption that came before it, without its being sent
        // again.
        QCOMPARE(left->caption, QStringLiteral("첫 문장"));
        rig.setCaption(QStringLiteral("둘째 문장"));
        QCOMPARE(left->caption, QStringLiteral("둘째 문장"));
        // A display opened now starts with the caption.
        QCOMPARE(rig.openAudience(2)->caption, QStringLiteral("둘째 문장"));
        // The share window is no audience display.
        QCOMPARE(share->caption, QString());

        rig.setCaptionsOnAudience(false);
        QCOMPARE(left->caption, QString());
    }

    void newBroadcastDisplayStartsWithTheWordsAndItsStyle()
    {
        Rig rig;
        // Applied before any display is open, so the new view can get the words only from the
        // state the controller kept.
        rig.showSlide(QStringLiteral("찬양"));
        const BroadcastStyle black{BroadcastStyle::Key::black, BroadcastStyle::Position::center,
                                   BroadcastStyle::Size::large};
        BroadcastOutputView* view = rig.openBroadcast(2, black);
        QVERIFY(view);
        QCOMPARE(view->text(), QStringLiteral("찬양"));
        QCOMPARE(view->style(), black);
        // Screen 2 is not the primary display, so no stop plate is offered there.
        QVERIFY(!view->showsEscapeControl());
        QCOMPARE(view->size(), QSizeF(1920, 1080));
        // The primary display's view offers the stop plate.
        QVERIFY(rig.openBroadcast(0)->showsEscapeControl());
    }

    void styleReachesEveryCaptionOutput()
    {
        Rig rig;
        BroadcastOutputView* view = rig.openBroadcast(1);
        rig.outputs->showBroadcastWindow(BroadcastStyle{});
        const BroadcastStyle small{BroadcastStyle::Key::black, BroadcastStyle::Position::bottom,
                                   BroadcastStyle::Size::small};
        // One call has to reach the open display, its stored configuration, the broadcast window
        // and NDI; each is checked on its own below.
        rig.outputs->setBroadcastStyle(small);

        QCOMPARE(view->style(), small);
        QCOMPARE(rig.outputs->configuration(rig.screen(1))->broadcastStyle, small);
        QCOMPARE(rig.outputs->captions().broadcastView()->style(), small);
        // Stored for NDI while it is stopped.
        QVERIFY(!rig.outputs->isNDIRunning());
        QCOMPARE(rig.outputs->captions().ndiStyle(), small);
        QCOMPARE(rig.outputs->captions().ndi().style(), small);
        rig.outputs->hideBroadcastWindow();
    }

    void broadcastWindow()
    {
        Rig rig;
        int closedByUser = 0;
        rig.outputs->onBroadcastWindowClosed = [&closedByUser] { ++closedByUser; };
        // Set while there is no broadcast window, so the check further down shows that a window
        // made later takes on the duration.
        rig.outputs->setCrossfadeDuration(0.7);
        rig.showSlide(QStringLiteral("찬양"));

        const BroadcastStyle green;
        rig.outputs->showBroadcastWindow(green);
        QVERIFY(rig.outputs->isBroadcastWindowOpen());
        OutputWindow* window = rig.outputs->captions().broadcastWindow();
        BroadcastOutputView* view = rig.outputs->captions().broadcastView();
        QCOMPARE(window->title(), QStringLiteral("Vesperon 방송용"));
        QCOMPARE(window->size(), QSize(960, 540));
        QCOMPARE(view->size(), QSizeF(960, 540));
        QCOMPARE(view->text(), QStringLiteral("찬양"));
        QCOMPARE(view->crossfadeDuration(), 0.7);

        // Shown again: the same window, restyled.
        const BroadcastStyle black{BroadcastStyle::Key::black, BroadcastStyle::Position::center,
                                   BroadcastStyle::Size::medium};
        rig.outputs->showBroadcastWindow(black);
        // The same pointer shows that the window was kept and not replaced by a new one.
        QCOMPARE(rig.outputs->captions().broadcastWindow(), window);
        QCOMPARE(view->style(), black);

        // The program closes it: nobody is told.
        rig.outputs->hideBroadcastWindow();
        // From here on window and view must not be used; the code below asks the controller for
        // the window again.
        QVERIFY(!rig.outputs->isBroadcastWindowOpen());
        QVERIFY(!rig.outputs->captions().broadcastView());
        QCOMPARE(closedByUser, 0);

        // The user closes it with its close button.
        rig.outputs->showBroadcastWindow(green);
        rig.outputs->captions().broadcastWindow()->close();
        QVERIFY(!rig.outputs->isBroadcastWindowOpen());
        // Exactly one: the close by the program above added nothing.
        QCOMPARE(closedByUser, 1);
        QVERIFY(!rig.outputs->captions().broadcastView());
    }

    // Runs first: the runtime is looked for once and kept once found.
    void ndiWithoutRuntime()
    {
        // The directory exists but holds no library. This slot has to stay ahead of the others
        // that start NDI.
        qputenv("NDI_RUNTIME_DIR_V6", QFile::encodeName(m_noRuntime.path()));
        Rig rig;
        QList<NDIError> failures;
        rig.outputs->onNDIFailed = [&](const NDIError& error) { failures << error; };
        // The runtime is looked for off the main thread; what is missing is reported after.
        QCOMPARE(rig.outputs->startNDI(BroadcastStyle{}), std::optional<NDIError>());
        // Runs the event loop until the report arrives. The empty result of startNDI means only
        // that nothing was wrong at the time of the call.
        QTRY_COMPARE(failures.size(), 1);
        QCOMPARE(failures.first(), NDIError::runtimeMissing());
        QCOMPARE(failures.first().description(), QStringLiteral("NDI를 쓰려면 NDI Tools를 설치하세요."));
        QVERIFY(!rig.outputs->isNDIRunning());
        // Stopping what never ran does nothing.
        rig.outputs->stopNDI();
        QVERIFY(!rig.outputs->isNDIRunning());
    }

    void ndiSendsTheWordsAndRestarts()
    {
        qputenv("NDI_RUNTIME_DIR_V6", QFile::encodeName(m_runtime.path()));
        // The counters start at zero, so the 1 and 2 expected below belong to this test's senders
        // alone.
        m_fake.reset();
        m_fake.setConnections(1);
        Rig rig;
        rig.showSlide(QStringLiteral("찬양"));
        const BroadcastStyle style{BroadcastStyle::Key::transparent, BroadcastStyle::Position::center,
                                   BroadcastStyle::Size::large};

        // An empty result means the start was accepted; failures found later come through
        // onNDIFailed.
        QVERIFY(!rig.outputs->startNDI(style));
        QVERIFY(rig.outputs->isNDIRunning());
        QCOMPARE(rig.outputs->captions().ndiStyle(), style);
        QCOMPARE(rig.outputs->captions().ndi().text(), QStringLiteral("찬양"));
        // Frames come some time after the start, so the count is polled, with a long limit for
        // slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.snapshot().framesSent > 0, 20000);
        QCOMPARE(m_fake.snapshot().width, 1920);
        QCOMPARE(m_fake.snapshot().height, 1080);
        // The words are drawn: some alpha on a transparent key.
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.snapshot().alphaSum > 0, 20000);

        rig.outputs->stopNDI();
        QVERIFY(!rig.outputs->isNDIRunning());
        // NDI counts as stopped at once, while the instance is destroyed later; hence a plain
        // check above and a polled one here.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.snapshot().sendDestroyCalls, 1, 20000);

        // Starting again never waits on the sender before.
        QVERIFY(!rig.outputs->startNDI(style));
        QVERIFY(rig.outputs->isNDIRunning());
        // Two in all, as the counters were not reset since the first start.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.snapshot().sendCreateCalls, 2, 20000);
        rig.outputs->stopNDI();
        // Waiting for the last destroy keeps it from landing in the next test's counts after that
        // test's reset.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.snapshot().sendDestroyCalls, 2, 20000);
    }

    void ndiFailureIsReported()
    {
        qputenv("NDI_RUNTIME_DIR_V6", QFile::encodeName(m_runtime.path()));
        m_fake.reset();
        // Makes NDIlib_initialize return false, although the library itself is found and loaded.
        m_fake.setInitializeResult(0);
        Rig rig;
        QList<NDIError> failures;
        rig.outputs->onNDIFailed = [&failures](const NDIError& error) { failures.append(error); };

        // The start is still accepted: the library refuses only afterwards, and the callback tells
        // of it.
        QVERIFY(!rig.outputs->startNDI(BroadcastStyle{}));
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 20000);
        QCOMPARE(failures.first(), NDIError::senderFailed());
        QCOMPARE(failures.first().description(), QStringLiteral("NDI 송출을 시작하지 못했습니다."));
        QVERIFY(!rig.outputs->isNDIRunning());

        // The next start after a failure goes ahead.
        m_fake.setInitializeResult(1);
        QVERIFY(!rig.outputs->startNDI(BroadcastStyle{}));
        // One and not two, because the failed attempt never got as far as creating a sender.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.snapshot().sendCreateCalls, 1, 20000);
        rig.outputs->stopNDI();
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.snapshot().sendDestroyCalls, 1, 20000);
        // Still the one failure from the first attempt; the second start and its stop reported
        // none.
        QCOMPARE(failures.size(), 1);
    }

    // The live controller's switches over the real outputs.
    void liveControllerSwitchesTheCaptionOutputs()
    {
        qputenv("NDI_RUNTIME_DIR_V6", QFile::encodeName(m_runtime.path()));
        m_fake.reset();
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        m_settings.reset();
        Rig rig;
        // Taken before the move below, after which rig.outputs is empty and the rig's helpers can
        // no longer be used.
        OutputWindowController* outputs = rig.outputs.get();
        // Declared after rig and so destroyed before it, while the log, watchdog and concealer
        // that the outputs work with still exist.
        LiveController live(LiveOutputs::of(std::move(rig.outputs)));

        live.setShowsBroadcastWindow(true);
        QVERIFY(outputs->isBroadcastWindowOpen());
        // Closing the window as a user would has to travel back to the live controller and turn
        // its switch off.
        outputs->captions().broadcastWindow()->close();
        QVERIFY(!live.showsBroadcastWindow());
        QVERIFY(!outputs->isBroadcastWindowOpen());

        const BroadcastStyle large{BroadcastStyle::Key::black, BroadcastStyle::Position::center,
                                   BroadcastStyle::Size::large};
        // Set while the window is closed, so the window opened next has to start with it.
        live.setBroadcastStyle(large);
        live.setShowsBroadcastWindow(true);
        QCOMPARE(outputs->captions().broadcastView()->style(), large);
        // The caption typed live reaches the window through the state on air.
        live.setCaptionPriority(CaptionPriority::caption);
        live.setLiveCaption(QStringLiteral("오늘 말씀"));
        QCOMPARE(outputs->captions().broadcastView()->text(), QStringLiteral("오늘 말씀"));
        // NDI is not running yet but is given the words all the same.
        QCOMPARE(outputs->captions().ndi().text(), QStringLiteral("오늘 말씀"));

        live.toggleNDI();
        QVERIFY(live.sendsNDI());
        QVERIFY(outputs->isNDIRunning());
        QCOMPARE(outputs->captions().ndiStyle(), large);
        live.toggleNDI();
        QVERIFY(!live.sendsNDI());
        QVERIFY(!outputs->isNDIRunning());
        // The stop may come before a sender was created, so destroys are compared with creates and
        // not with a fixed 1: none of either is as good as one of each.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.snapshot().sendDestroyCalls, m_fake.snapshot().sendCreateCalls, 20000);
        QVERIFY(!live.ndiProblem());
        live.setShowsBroadcastWindow(false);
        QVERIFY(!outputs->isBroadcastWindowOpen());
    }

    void logoReachesAudienceOutputs()
    {
        Rig rig;
        RecordingAudienceView* left = rig.openAudience(0);
        rig.outputs->showShareWindow(SlideTheme::sanctuary());
        QImage logo(64, 32, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is filled before its contents are compared.
        logo.fill(Qt::red);
        rig.outputs->setLogo(logo);
        // Compares the pictures by content, so it holds for a copy of the logo too.
        QCOMPARE(left->logo, logo);
        QCOMPARE(static_cast<RecordingAudienceView*>(rig.outputs->shareView())->logo, logo);
        // A display opened later shows it too.
        QCOMPARE(rig.openAudience(2)->logo, logo);
    }
};

int main(int argc, char** argv)
{
    // The basic loop renders on this thread: the windows opened and closed
    // here leave no render thread behind.
    qputenv("QSG_RENDER_LOOP", "basic");
    // Has to come before the application is created, as that is when Qt sets up its platform and
    // screens. The tests count on screens 0 to 2.
    useOffscreenScreens(threeScreens());
    QGuiApplication app(argc, argv);
    tst_CaptionRouting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CaptionRouting.moc"
