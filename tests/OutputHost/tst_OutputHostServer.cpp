// The output host's server driven through a real socket, with a recording
// stand-in for the output window controller: commands reach the ports in
// order, the ports' callbacks come back as events, a new controller takes
// the place of one that has gone without touching the windows, one that still
// speaks keeps the host against any other, and a controller that misbehaves
// or leaves takes nothing down.
#include "ControllerSocket.h"

#include <OutputHost/OutputHostServer.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <RenderKit/Outputs/ProgramRenderer.h>
#include <SongKit/Model/Shape.h>

#include <Support/FakeWindowCapture.h>
#include <Support/SongFixtures.h>

#include <QFile>
#include <QLocalSocket>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;
using vesperon::test::Controller;

Q_DECLARE_METATYPE(vesperon::OutputHostProtocol::Command)
Q_DECLARE_METATYPE(vesperon::OutputHostProtocol::Event)
Q_DECLARE_METATYPE(std::optional<vesperon::PeerProcess::Credentials>)

namespace {

QString joined(const QList<double>& values)
{
    QStringList parts;
    for (double value : values)
        parts.append(QString::number(value));
    return parts.join(QLatin1Char(','));
}

// Every port call, written down in the order it came, and answers set by the test.
class RecordingPorts : public OutputStateSink, public OutputDisplays, public OutputTransport, public OutputFeeds {
public:
    QStringList calls;

    std::optional<PlaybackPosition> position;
    bool playing = false;
    bool muted = true;
    bool openOutputs = false;
    QList<AvailableScreen> screens{{7, QStringLiteral("projector"), QSizeF(1920, 1080)}};
    std::optional<NDIError> ndiAnswer;

    // Shows the state somewhere as well (a view of the test's own).
    std::function<void(const OutputState& state, bool animated)> onApply;

    void apply(const OutputState& state, bool animated) override
    {
        if (onApply)
            onApply(state, animated);
        calls.append(QStringLiteral("apply %1 %2")
                         .arg(state.slide ? state.slide->uuid : QStringLiteral("-"),
                              animated ? QStringLiteral("animated") : QStringLiteral("cut")));
    }
    void setCrossfadeDuration(double seconds) override { calls.append(QStringLiteral("crossfade %1").arg(seconds)); }
    void setTheme(const SlideTheme& theme) override
    {
        calls.append(QStringLiteral("theme %1").arg(theme.safeAreaInset));
    }
    void setLogo(const std::optional<QImage>& image) override
    {
        calls.append(image ? QStringLiteral("logo %1x%2").arg(image->width()).arg(image->height())
                           : QStringLiteral("logo none"));
    }

    void configure(const OutputConfiguration& configuration) override
    {
        openOutputs = true;
        calls.append(QStringLiteral("configure %1 %2")
                         .arg(configuration.displayID)
                         .arg(OutputRoles::table.word(configuration.role)));
    }
    void removeOutput(quint32 displayID) override { calls.append(QStringLiteral("remove %1").arg(displayID)); }
    void removeAllOutputs() override
    {
        openOutputs = false;
        calls.append(QStringLiteral("removeAll"));
    }
    bool hasOpenOutputs() const override { return openOutputs; }
    QList<AvailableScreen> availableScreens() const override { return screens; }

    std::optional<PlaybackPosition> mediaPlaybackPosition() const override { return position; }
    bool isMediaPlaying() const override { return playing; }
    void prewarm(const QUrl& url) override { calls.append(QStringLiteral("prewarm ") + url.toString()); }
    bool hasPlaybackTarget() const override { return false; }
    void pauseMedia() override { calls.append(QStringLiteral("pause")); }
    void resumeMedia() override { calls.append(QStringLiteral("resume")); }
    void restartMedia() override { calls.append(QStringLiteral("restart")); }
    void seekMedia(double seconds) override { calls.append(QStringLiteral("seek %1").arg(seconds)); }
    void setMediaMuted(bool value) override
    {
        muted = value;
        calls.append(QStringLiteral("muted %1").arg(value));
    }
    void setMediaVolume(double volume) override { calls.append(QStringLiteral("volume %1").arg(volume)); }
    void setMediaFit(MediaCue::Fit fit) override { calls.append(QStringLiteral("fit %1").arg(int(fit))); }
    bool mediaIsMuted() const override { return muted; }
    double mediaVolume() const override { return 1; }
    MediaCue::Fit mediaFit() const override { return MediaCue::Fit::fit; }
    bool isCapturing() const override { return false; }
    void pickCaptureWindow() override { calls.append(QStringLiteral("pickCaptureWindow")); }
    void setMeasuresPlayback(bool measures) override { calls.append(QStringLiteral("measures %1").arg(measures)); }
    void setAudioOutputDeviceUID(const std::optional<QString>& uid) override
    {
        calls.append(QStringLiteral("audioDevice ") + uid.value_or(QStringLiteral("none")));
    }

    void showShareWindow(const SlideTheme&) override { calls.append(QStringLiteral("showShare")); }
    void hideShareWindow() override { calls.append(QStringLiteral("hideShare")); }
    void showBroadcastWindow(const BroadcastStyle& style) override
    {
        calls.append(QStringLiteral("showBroadcast %1").arg(int(style.key)));
    }
    void hideBroadcastWindow() override { calls.append(QStringLiteral("hideBroadcast")); }
    void setBroadcastStyle(const BroadcastStyle& style) override
    {
        calls.append(QStringLiteral("broadcastStyle %1").arg(int(style.key)));
    }
    std::optional<NDIError> startNDI(const BroadcastStyle&) override
    {
        calls.append(QStringLiteral("startNDI"));
        return ndiAnswer;
    }
    void stopNDI() override { calls.append(QStringLiteral("stopNDI")); }
    void setWebPage(const std::optional<QUrl>& url) override
    {
        calls.append(QStringLiteral("webPage ") + (url ? url->toString() : QStringLiteral("none")));
    }
    void setWebPageSnapshotting(bool fast) override { calls.append(QStringLiteral("snapshotting %1").arg(fast)); }
};

// A server on a socket of its own folder, over recording ports.
struct Host {
    QTemporaryDir dir;
    std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
    // The windows' part: what the server asked of it.
    QStringList windowCalls;
    QList<QQuickWindow*> audienceWindows;
    // The one slide view of every audience window; none when null.
    SlideOutputView* slideView = nullptr;
    // The windows' own word on which are open; none: the server's record stands for it.
    std::function<QList<OutputConfiguration>()> openOutputs;
    // The capture the outputs show and the web page's snapshots; none when null.
    WindowCapture* capture = nullptr;
    WebPageSnapshots* snapshots = nullptr;
    // How long the slide being drawn has taken; none: no slides drawn.
    std::function<std::chrono::milliseconds()> drawingFor;
    std::unique_ptr<OutputHostServer> server;

    QString path() const { return dir.filePath(QStringLiteral("output-host")); }

    // Most tests wait for PresentedEvent; a host serving a service does not send it.
    bool reportsPresents = true;

    bool start(OutputHostServer::Options options = {})
    {
        options.socketPath = path();
        options.reportsPresents = reportsPresents;
        OutputHostServer::Windows windows;
        windows.audienceWindows = [this] { return audienceWindows; };
        windows.slideView = [this](QQuickWindow*) { return slideView; };
        windows.hasAudienceView = [] { return true; };
        windows.grab = [this](quint32 displayID) {
            windowCalls.append(QStringLiteral("grab %1").arg(displayID));
            QImage image(32, 18, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::magenta);
            return image;
        };
        windows.reloadWebPage = [this] { windowCalls.append(QStringLiteral("reloadWebPage")); };
        windows.setStillViewerSizes = [this](const QList<double>& sizes) {
            windowCalls.append(QStringLiteral("stillSizes ") + joined(sizes));
        };
        windows.step = [this](int milliseconds) { windowCalls.append(QStringLiteral("step %1").arg(milliseconds)); };
        windows.openOutputs = openOutputs;
        windows.capture = capture;
        windows.webPageSnapshots = snapshots;
        windows.drawingFor = drawingFor;
        server = std::make_unique<OutputHostServer>(LiveOutputs::of(ports), windows, options);
        return server->listen() == OutputHostServer::ListenResult::listening;
    }
};

SlideTheme themeWithInset(double inset)
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.safeAreaInset = inset;
    return theme;
}

OutputConfiguration configuration(quint32 displayID, OutputRole role = OutputRole::audience)
{
    OutputConfiguration result;
    result.displayID = displayID;
    result.role = role;
    return result;
}

ApplyCommand applyOf(quint64 serial, const QString& slide, bool animated = false)
{
    ApplyCommand command;
    command.serial = serial;
    command.state.slide = test::slideWith({}, RVColor::black, std::nullopt, slide);
    command.animated = animated;
    return command;
}

// Raises one of the ports' callbacks.
using Raise = std::function<void(RecordingPorts&)>;

} // namespace

Q_DECLARE_METATYPE(Raise)

class TestOutputHostServer : public QObject {
    Q_OBJECT

private slots:
    void commandsReachThePorts_data();
    void commandsReachThePorts();
    void callbacksComeBackAsEvents_data();
    void callbacksComeBackAsEvents();
    void startingNDIIsAnswered();
    void pongFollowsEveryEarlierCommand();
    void pingsGoUnansweredWhileASlideIsStuckDrawing();
    void statusIsSentOnChangeOnly();
    void aSecondControllerIsRefusedWhileTheFirstSpeaks();
    void aNewControllerIsTakenOnceTheOldIsGone_data();
    void aNewControllerIsTakenOnceTheOldIsGone();
    void aKilledControllersSuccessorIsTaken();
    void aReturningControllerIsShownTheKeptPicture();
    void aReturningControllerIsToldTheOpenWindows();
    void unchangedSettingsAreNotAppliedAgain();
    void badFrameEndsTheConnectionButNotTheHost_data();
    void badFrameEndsTheConnectionButNotTheHost();
    void aCrowdedSlideReachesThePortsWholeAndWhatFollowsInOrder();
    void aPictureCutShortIsNeverApplied();
    void otherVersionIsToldAndEnded();
    void hostEndsWhenLonely_data();
    void hostEndsWhenLonely();
    void quitClosesEveryOutput();
    void testCommandsNeedTestMode_data();
    void testCommandsNeedTestMode();
    void presentedAfterEveryAudienceWindowDrew();
    void presentedOnlyOnceTheSlidePictureIsUp();
    void framesAreWatchedOnlyWhenPresentsAreAskedFor_data();
    void framesAreWatchedOnlyWhenPresentsAreAskedFor();
    void secondHostFindsTheRendezvousServed();
    void peersOfOtherUsersAreRefused_data();
    void peersOfOtherUsersAreRefused();
    void socketCredentialsNameThisUser();
    void aChosenWindowIsCapturedAndPreviewed();
    void aCaptureThatCannotStartIsAnsweredWithWhy_data();
    void aCaptureThatCannotStartIsAnsweredWithWhy();
    void onlyTheLatestStartIsAnswered();
    void aCaptureEndsWithTheConnectionThatStartedIt_data();
    void aCaptureEndsWithTheConnectionThatStartedIt();
    void webPageSnapshotsGoToTheController();
};

void TestOutputHostServer::commandsReachThePorts_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("expected");

    QImage logo(40, 20, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::white);
    BroadcastStyle black;
    black.key = BroadcastStyle::Key::black;

    QTest::newRow("apply") << Command(applyOf(1, QStringLiteral("A"), true)) << "apply A animated";
    QTest::newRow("crossfade") << Command(CrossfadeCommand{0.8}) << "crossfade 0.8";
    QTest::newRow("theme") << Command(ThemeCommand{themeWithInset(0.07)}) << "theme 0.07";
    QTest::newRow("logo") << Command(LogoCommand{logo}) << "logo 40x20";
    QTest::newRow("no logo") << Command(LogoCommand{std::nullopt}) << "logo none";
    QTest::newRow("configure") << Command(ConfigureCommand{configuration(9, OutputRole::stage)}) << "configure 9 stage";
    QTest::newRow("remove") << Command(RemoveOutputCommand{9}) << "remove 9";
    QTest::newRow("remove all") << Command(RemoveAllOutputsCommand{}) << "removeAll";
    QTest::newRow("prewarm") << Command(PrewarmCommand{QUrl::fromLocalFile(QStringLiteral("/m/배경.mp4"))})
                             << "prewarm file:///m/배경.mp4";
    QTest::newRow("pause") << Command(TransportCommand{TransportCommand::Action::pause}) << "pause";
    QTest::newRow("resume") << Command(TransportCommand{TransportCommand::Action::resume}) << "resume";
    QTest::newRow("restart") << Command(TransportCommand{TransportCommand::Action::restart}) << "restart";
    QTest::newRow("seek") << Command(SeekCommand{12.5}) << "seek 12.5";
    QTest::newRow("muted") << Command(MutedCommand{false}) << "muted 0";
    QTest::newRow("volume") << Command(VolumeCommand{0.25}) << "volume 0.25";
    QTest::newRow("fit") << Command(FitCommand{MediaCue::Fit::stretch})
                         << QStringLiteral("fit %1").arg(int(MediaCue::Fit::stretch));
    QTest::newRow("measures") << Command(MeasuresPlaybackCommand{true}) << "measures 1";
    QTest::newRow("audio device") << Command(AudioDeviceCommand{QStringLiteral("hw:1")}) << "audioDevice hw:1";
    QTest::newRow("default audio device") << Command(AudioDeviceCommand{std::nullopt}) << "audioDevice none";
    QTest::newRow("share shown") << Command(ShareWindowCommand{SlideTheme::sanctuary()}) << "showShare";
    QTest::newRow("share hidden") << Command(ShareWindowCommand{std::nullopt}) << "hideShare";
    QTest::newRow("broadcast shown") << Command(BroadcastWindowCommand{black}) << "showBroadcast 1";
    QTest::newRow("broadcast hidden") << Command(BroadcastWindowCommand{std::nullopt}) << "hideBroadcast";
    QTest::newRow("broadcast style") << Command(BroadcastStyleCommand{black}) << "broadcastStyle 1";
    QTest::newRow("stop NDI") << Command(StopNDICommand{}) << "stopNDI";
    QTest::newRow("web page") << Command(WebPageCommand{QUrl(QStringLiteral("https://example.org/"))})
                              << "webPage https://example.org/";
    QTest::newRow("no web page") << Command(WebPageCommand{std::nullopt}) << "webPage none";
    QTest::newRow("snapshotting") << Command(WebPageSnapshottingCommand{true}) << "snapshotting 1";
    QTest::newRow("reload page") << Command(ReloadWebPageCommand{}) << "reloadWebPage";
    QTest::newRow("still sizes") << Command(StillViewerSizesCommand{{480, 960}}) << "stillSizes 480,960";
}

void TestOutputHostServer::commandsReachThePorts()
{
    QFETCH(Command, command);
    QFETCH(QString, expected);

    Host host;
    QVERIFY(host.start());
    Controller controller(host.path());
    QVERIFY(controller.greet());
    controller.send(command);
    QVERIFY(controller.sync());
    QCOMPARE(host.ports->calls + host.windowCalls, QStringList{expected});
}

void TestOutputHostServer::callbacksComeBackAsEvents_data()
{
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<Event>("expected");

    const PlaybackReading reading{29.5, 60, 30, true};
    QTest::newRow("main thread recovered")
        << Raise([](RecordingPorts& p) { p.onMainThreadRecovered(); }) << Event(MainThreadRecoveredEvent{});
    QTest::newRow("request stop") << Raise([](RecordingPorts& p) { p.onRequestStop(5); }) << Event(RequestStopEvent{5});
    QTest::newRow("window closed") << Raise([](RecordingPorts& p) { p.onWindowClosed(6); })
                                   << Event(WindowClosedEvent{6});
    QTest::newRow("screens changed") << Raise([](RecordingPorts& p) { p.onScreensChanged(); })
                                     << Event(ScreensChangedEvent{});
    QTest::newRow("capture ended") << Raise([](RecordingPorts& p) { p.onCaptureEnded(); })
                                   << Event(CaptureEndedEvent{});
    QTest::newRow("reading") << Raise([reading](RecordingPorts& p) { p.onPlaybackReading(reading); })
                             << Event(PlaybackReadingEvent{reading});
    QTest::newRow("reading ended") << Raise([](RecordingPorts& p) { p.onPlaybackReading(std::nullopt); })
                                   << Event(PlaybackReadingEvent{std::nullopt});
    QTest::newRow("media ended") << Raise([](RecordingPorts& p) { p.onMediaEndedRequestingBlack(); })
                                 << Event(MediaEndedEvent{});
    QTest::newRow("media refused") << Raise([](RecordingPorts& p) {
        p.onMediaRefused(QStringLiteral("재생할 수 없는 영상"));
    }) << Event(MediaRefusedEvent{QStringLiteral("재생할 수 없는 영상")});
    QTest::newRow("share closed") << Raise([](RecordingPorts& p) { p.onShareWindowClosed(); })
                                  << Event(ShareWindowClosedEvent{});
    QTest::newRow("broadcast closed") << Raise([](RecordingPorts& p) { p.onBroadcastWindowClosed(); })
                                      << Event(BroadcastWindowClosedEvent{});
    QTest::newRow("NDI failed") << Raise([](RecordingPorts& p) { p.onNDIFailed(NDIError::senderFailed()); })
                                << Event(NDIFailedEvent{NDIError::senderFailed()});
}

void TestOutputHostServer::callbacksComeBackAsEvents()
{
    QFETCH(Raise, raise);
    QFETCH(Event, expected);

    Host host;
    QVERIFY(host.start());
    // Raised without a controller: nobody hears it, and nothing breaks.
    raise(*host.ports);
    Controller controller(host.path());
    QVERIFY(controller.greet());
    QVERIFY(controller.sync());
    raise(*host.ports);
    QVERIFY(controller.sync());
    QList<Event> heard;
    for (const Event& event : controller.takeEvents())
        if (!std::holds_alternative<StatusEvent>(event))
            heard.append(event);
    QCOMPARE(heard.size(), 1);
    QVERIFY2(heard.front() == expected, name(heard.front()));
}

void TestOutputHostServer::startingNDIIsAnswered()
{
    Host host;
    QVERIFY(host.start());
    Controller controller(host.path());
    QVERIFY(controller.greet());

    controller.send(StartNDICommand{11, BroadcastStyle{}});
    std::optional<NDIStartedEvent> started = controller.waitFor<NDIStartedEvent>();
    QVERIFY(started);
    QCOMPARE(started->serial, quint64(11));
    QVERIFY(!started->error);

    host.ports->ndiAnswer = NDIError::runtimeMissing();
    controller.send(StartNDICommand{12, BroadcastStyle{}});
    started = controller.waitFor<NDIStartedEvent>();
    QVERIFY(started);
    QCOMPARE(started->serial, quint64(12));
    QVERIFY(started->error == NDIError::runtimeMissing());
}

void TestOutputHostServer::pongFollowsEveryEarlierCommand()
{
    Host host;
    QVERIFY(host.start());
    Controller controller(host.path());
    QVERIFY(controller.greet());

    // One write: the host reads everything at once and still answers in order.
    QByteArray bytes;
    for (int i = 0; i < 50; ++i)
        bytes += encode(applyOf(i, QStringLiteral("S%1").arg(i)));
    bytes += encode(PingCommand{77});
    bytes += encode(SeekCommand{3});
    controller.sendRaw(bytes);

    std::optional<PongEvent> pong;
    QList<quint64> presentedBefore;
    QVERIFY(QTest::qWaitFor([&] {
        for (const Event& event : controller.takeEvents()) {
            if (const auto* presented = std::get_if<PresentedEvent>(&event); presented && !pong)
                presentedBefore.append(presented->serial);
            if (const auto* answer = std::get_if<PongEvent>(&event))
                pong = *answer;
        }
        return pong.has_value();
    }));
    QCOMPARE(pong->serial, quint32(77));
    // Without an audience window every state counts as drawn at once, in order.
    QCOMPARE(presentedBefore.size(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(presentedBefore[i], quint64(i));
    QVERIFY(controller.sync());
    QCOMPARE(host.ports->calls.size(), 51);
    QCOMPARE(host.ports->calls.at(49), QStringLiteral("apply S49 cut"));
    QCOMPARE(host.ports->calls.last(), QStringLiteral("seek 3"));
}

// A pong says the host can still draw: while a slide has been drawing past
// the limit it is withheld, and the commands go on being applied.
void TestOutputHostServer::pingsGoUnansweredWhileASlideIsStuckDrawing()
{
    Host host;
    std::chrono::milliseconds drawing{0};
    host.drawingFor = [&drawing] { return drawing; };
    OutputHostServer::Options options;
    options.drawingLimit = std::chrono::seconds(4);
    QVERIFY(host.start(options));
    Controller controller(host.path());
    QVERIFY(controller.greet());
    const auto pong = [&](quint32 serial) {
        return controller.waitFor<PongEvent>([serial](const PongEvent& e) { return e.serial == serial; }, 10000);
    };

    // Slow, but within the limit.
    drawing = std::chrono::milliseconds(3999);
    controller.send(PingCommand{101});
    QVERIFY(pong(101));

    drawing = std::chrono::seconds(4);
    controller.send(PingCommand{102});
    controller.send(SeekCommand{5});
    QTRY_VERIFY_WITH_TIMEOUT(host.ports->calls.contains(QStringLiteral("seek 5")), 10000);

    // Drawn at last: answered again; the ping made while it was stuck never is.
    drawing = std::chrono::milliseconds(0);
    controller.send(PingCommand{103});
    QVERIFY(pong(103));
    for (const Event& event : controller.takeEvents()) {
        const auto* answer = std::get_if<PongEvent>(&event);
        QVERIFY2(!answer || answer->serial != 102, "the ping made while the slide was stuck was answered");
    }
}

void TestOutputHostServer::statusIsSentOnChangeOnly()
{
    Host host;
    OutputHostServer::Options options;
    options.statusInterval = std::chrono::milliseconds(20);
    QVERIFY(host.start(options));
    Controller controller(host.path());
    QVERIFY(controller.greet());

    // The whole status at once.
    std::optional<StatusEvent> first = controller.waitFor<StatusEvent>();
    QVERIFY(first);
    QVERIFY(first->status.isMuted);
    QCOMPARE(first->status.screens, host.ports->screens);
    QVERIFY(first->status.hasAudienceView);

    // Nothing changed: nothing more, however often the host looks.
    QTest::qWait(200);
    QVERIFY(!controller.waitFor<StatusEvent>({}, 0));

    // A command that changes what the status reports.
    controller.send(MutedCommand{false});
    std::optional<StatusEvent> unmuted = controller.waitFor<StatusEvent>();
    QVERIFY(unmuted);
    QVERIFY(!unmuted->status.isMuted);

    // A change the host only finds by looking: the playing medium moves on.
    host.ports->playing = true;
    host.ports->position = OutputTransport::PlaybackPosition{1.5, 30};
    std::optional<StatusEvent> playing = controller.waitFor<StatusEvent>();
    QVERIFY(playing);
    QVERIFY(playing->status.isPlaying);
    QVERIFY(playing->status.position);
    QCOMPARE(playing->status.position->currentSeconds, 1.5);
    QVERIFY(controller.sync());
    QVERIFY(!controller.waitFor<StatusEvent>({}, 100));
}

void TestOutputHostServer::aSecondControllerIsRefusedWhileTheFirstSpeaks()
{
    using namespace std::chrono_literals;
    Host host;
    OutputHostServer::Options options;
    // Far beyond any stall of a loaded machine: the first speaks between the attempts anyway.
    options.controllerSilence = 30s;
    QVERIFY(host.start(options));
    QSignalSpy connected(host.server.get(), &OutputHostServer::controllerConnected);
    QSignalSpy left(host.server.get(), &OutputHostServer::controllerLeft);
    Controller first(host.path());
    QVERIFY(first.greet());
    first.send(ConfigureCommand{configuration(3)});
    first.send(applyOf(1, QStringLiteral("A")));
    QVERIFY(first.sync());
    const QStringList before = host.ports->calls;

    // A second program, or anything of the user's that says hello over and
    // over, each time with commands that would take the picture down.
    for (int attempt = 0; attempt < 12; ++attempt) {
        Controller other(host.path());
        other.sendRaw(encode(HelloCommand{OutputHostProtocol::version, 5000 + attempt}) +
                      encode(RemoveAllOutputsCommand{}) + encode(applyOf(2, QStringLiteral("B"))) +
                      encode(QuitCommand{}));
        const std::optional<RefusedEvent> refused = other.waitFor<RefusedEvent>();
        QVERIFY2(refused, qPrintable(QStringLiteral("attempt %1").arg(attempt)));
        // The kernel's word for who drives the host (the first, in this process).
        QCOMPARE(refused->controllerPid, QCoreApplication::applicationPid());
        QVERIFY(other.waitForDisconnected());
        const QList<Event> heard = other.takeEvents();
        QVERIFY(std::none_of(heard.begin(), heard.end(),
                             [](const Event& e) { return std::holds_alternative<WelcomeEvent>(e); }));
        // The first speaks between the attempts, as its pings do.
        QVERIFY(first.sync());
    }
    QCOMPARE(host.ports->calls, before);
    QVERIFY(first.isConnected());
    QCOMPARE(connected.size(), 1);
    QCOMPARE(left.size(), 0);
    const QList<Event> told = first.takeEvents();
    QVERIFY(
        std::none_of(told.begin(), told.end(), [](const Event& e) { return std::holds_alternative<RefusedEvent>(e); }));

    // The first still drives the outputs.
    first.send(applyOf(3, QStringLiteral("C")));
    QVERIFY(first.waitFor<PresentedEvent>([](const PresentedEvent& e) { return e.serial == 3; }));
    QCOMPARE(host.ports->calls.last(), QStringLiteral("apply C cut"));
}

void TestOutputHostServer::aNewControllerIsTakenOnceTheOldIsGone_data()
{
    QTest::addColumn<bool>("oldCloses");
    // A program that quit or was killed: its connection closes.
    QTest::newRow("the old one's connection closed") << true;
    // A program that stopped and never pings again, its connection open.
    QTest::newRow("the old one fell silent") << false;
}

void TestOutputHostServer::aNewControllerIsTakenOnceTheOldIsGone()
{
    QFETCH(bool, oldCloses);

    using namespace std::chrono_literals;
    Host host;
    OutputHostServer::Options options;
    options.controllerSilence = 300ms;
    QVERIFY(host.start(options));
    QSignalSpy finished(host.server.get(), &OutputHostServer::finished);
    auto first = std::make_unique<Controller>(host.path());
    std::optional<WelcomeEvent> welcome = first->greet();
    QVERIFY(welcome);
    QVERIFY(!welcome->hasPicture);
    QCOMPARE(welcome->hostPid, QCoreApplication::applicationPid());
    first->send(ConfigureCommand{configuration(3)});
    first->send(applyOf(1, QStringLiteral("A")));
    QVERIFY(first->sync());
    const QStringList before = host.ports->calls;

    if (oldCloses)
        first.reset();
    else
        // Longer than the bound, whatever the machine's speed: silence only grows.
        QTest::qWait(600);
    Controller second(host.path());
    welcome = second.greet();
    QVERIFY(welcome);
    QVERIFY(welcome->hasPicture);
    if (!oldCloses) {
        // The one replaced learns why its connection ends, and who took its place.
        const std::optional<RefusedEvent> refused = first->waitFor<RefusedEvent>();
        QVERIFY(refused);
        QCOMPARE(refused->controllerPid, QCoreApplication::applicationPid());
        QVERIFY(first->waitForDisconnected());
    }
    QVERIFY(second.sync());
    QCOMPARE(host.ports->calls, before);
    QVERIFY(host.server->hasController());
    QVERIFY(finished.isEmpty());

    // The new controller drives the outputs.
    second.send(applyOf(2, QStringLiteral("B")));
    QVERIFY(second.waitFor<PresentedEvent>([](const PresentedEvent& e) { return e.serial == 2; }));
    QCOMPARE(host.ports->calls.last(), QStringLiteral("apply B cut"));
}

// A program killed outright (kill -9) in a process of its own: until it is
// killed it keeps the host, and its successor is taken as soon as the kernel
// has closed its connection, long before any silence would count.
void TestOutputHostServer::aKilledControllersSuccessorIsTaken()
{
    using namespace std::chrono_literals;
    Host host;
    OutputHostServer::Options options;
    options.controllerSilence = 10min;
    QVERIFY(host.start(options));

    // Everything the child needs is made before it exists: after fork it only
    // makes system calls.
    const QByteArray said = encode(HelloCommand{OutputHostProtocol::version, 4343}) +
                            encode(ConfigureCommand{configuration(3)}) + encode(applyOf(1, QStringLiteral("A")));
    const QByteArray path = QFile::encodeName(host.path());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const pid_t child = ::fork();
    if (child == 0) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (descriptor < 0 || ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(1);
        for (qsizetype sent = 0; sent < said.size();) {
            const ssize_t written = ::write(descriptor, said.constData() + sent, size_t(said.size() - sent));
            if (written <= 0)
                ::_exit(2);
            sent += written;
        }
        for (;;)
            ::pause();
    }
    QVERIFY(child > 0);
    bool reaped = false;
    const auto reap = qScopeGuard([&] {
        if (reaped)
            return;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    QTRY_VERIFY_WITH_TIMEOUT(host.ports->calls.contains(QStringLiteral("apply A cut")), 10000);
    const QStringList before = host.ports->calls;

    Controller early(host.path());
    early.send(HelloCommand{OutputHostProtocol::version, 4444});
    const std::optional<RefusedEvent> refused = early.waitFor<RefusedEvent>();
    QVERIFY(refused);
    QCOMPARE(refused->controllerPid, qint64(child));
    QVERIFY(early.waitForDisconnected());

    QCOMPARE(::kill(child, SIGKILL), 0);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    reaped = true;
    Controller restarted(host.path());
    const std::optional<WelcomeEvent> welcome = restarted.greet();
    QVERIFY(welcome);
    QVERIFY(welcome->hasPicture);
    QVERIFY(restarted.sync());
    QCOMPARE(host.ports->calls, before);
}

void TestOutputHostServer::unchangedSettingsAreNotAppliedAgain()
{
    Host host;
    QVERIFY(host.start());
    host.ports->screens = {{3, QStringLiteral("projector"), QSizeF(1920, 1080)},
                           {4, QStringLiteral("stage"), QSizeF(1280, 720)}};
    QImage logo(8, 8, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::red);
    // As the program keeps them: the audience display's configuration carries the theme.
    OutputConfiguration audience = configuration(3);
    audience.theme = themeWithInset(0.05);
    const QList<Command> picture{ConfigureCommand{audience},
                                 ConfigureCommand{configuration(4, OutputRole::stage)},
                                 ThemeCommand{themeWithInset(0.05)},
                                 LogoCommand{logo},
                                 CrossfadeCommand{0.6},
                                 BroadcastStyleCommand{BroadcastStyle{}},
                                 WebPageCommand{QUrl(QStringLiteral("https://example.org/"))},
                                 AudioDeviceCommand{QStringLiteral("hw:2")}};
    {
        Controller first(host.path());
        QVERIFY(first.greet());
        for (const Command& command : picture)
            first.send(command);
        QVERIFY(first.sync());
    }
    const QStringList applied = host.ports->calls;
    QCOMPARE(applied.size(), picture.size());

    // After a crash of the program, its successor sends the whole picture
    // again: nothing of it reaches the windows a second time.
    Controller second(host.path());
    QVERIFY(second.greet());
    for (const Command& command : picture)
        second.send(command);
    QVERIFY(second.sync());
    QCOMPARE(host.ports->calls, applied);

    // What did change is applied: another role, a new theme, a configuration
    // other than what the theme made of it, and one whose display was removed.
    second.send(ConfigureCommand{configuration(4, OutputRole::broadcast)});
    second.send(ThemeCommand{themeWithInset(0.1)});
    second.send(ConfigureCommand{configuration(3)});
    second.send(RemoveOutputCommand{3});
    second.send(ConfigureCommand{configuration(3)});
    QVERIFY(second.sync());
    QCOMPARE(host.ports->calls.mid(applied.size()),
             (QStringList{"configure 4 broadcast", "theme 0.1", "configure 3 audience", "remove 3",
                          "configure 3 audience"}));

    // The controller keeps the old theme for a display that is not attached:
    // its configuration, sent again with the new theme, is applied.
    const qsizetype before = host.ports->calls.size();
    OutputConfiguration unplugged = configuration(5);
    unplugged.theme = themeWithInset(0.1);
    second.send(ConfigureCommand{unplugged});
    second.send(ThemeCommand{themeWithInset(0.2)});
    unplugged.theme = themeWithInset(0.2);
    second.send(ConfigureCommand{unplugged});
    OutputConfiguration attached = configuration(3);
    attached.theme = themeWithInset(0.2);
    second.send(ConfigureCommand{attached});
    QVERIFY(second.sync());
    QCOMPARE(host.ports->calls.mid(before), (QStringList{"configure 5 audience", "theme 0.2", "configure 5 audience"}));
}

void TestOutputHostServer::badFrameEndsTheConnectionButNotTheHost_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("greetFirst");

    const auto frame = [](const QByteArray& body) {
        QByteArray bytes(4, '\0');
        qToBigEndian(quint32(body.size()), bytes.data());
        return bytes + body;
    };
    QTest::newRow("unknown message") << frame(QByteArray(1, char(99))) << true;
    QTest::newRow("an event as a command") << encode(PongEvent{1}) << true;
    QTest::newRow("frame too large") << QByteArray::fromHex("7fffffff") << true;
    QTest::newRow("command before hello") << encode(SeekCommand{1}) << false;
    QTest::newRow("second hello") << encode(HelloCommand{OutputHostProtocol::version, 1}) << true;
    QTest::newRow("short field") << frame(QByteArray(1, char(Type::removeOutput)) + QByteArray(2, '\0')) << true;
    const QByteArray part(maxPartBytes, '\x01');
    const qsizetype total = 3 * maxPartBytes;
    QTest::newRow("a picture's part without the first") << encodePart(total, maxPartBytes, part) << true;
    QTest::newRow("a command between a picture's parts")
        << encodePart(total, 0, part) + encode(SeekCommand{1}) + encodePart(total, maxPartBytes, part) << true;
    QTest::newRow("a picture's part before hello") << encodePart(total, 0, part) << false;
}

void TestOutputHostServer::badFrameEndsTheConnectionButNotTheHost()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, greetFirst);

    Host host;
    QVERIFY(host.start());
    QSignalSpy finished(host.server.get(), &OutputHostServer::finished);
    Controller bad(host.path());
    if (greetFirst) {
        QVERIFY(bad.greet());
        bad.send(ConfigureCommand{configuration(3)});
        bad.send(applyOf(1, QStringLiteral("A")));
        QVERIFY(bad.sync());
    }
    const QStringList before = host.ports->calls;
    bad.sendRaw(bytes);
    QVERIFY(bad.waitForDisconnected());
    QVERIFY(!host.server->hasController());

    // The picture stays, and the next controller is let in.
    QCOMPARE(host.ports->calls, before);
    Controller next(host.path());
    std::optional<WelcomeEvent> welcome = next.greet();
    QVERIFY(welcome);
    QCOMPARE(welcome->hasPicture, greetFirst);
    QVERIFY(next.sync());
    QVERIFY(finished.isEmpty());
}

// A slide as large as a song file may hold crosses in parts and reaches the
// ports as it was sent; black, clear and a notice made while it is on air
// follow it, in order.
void TestOutputHostServer::aCrowdedSlideReachesThePortsWholeAndWhatFollowsInOrder()
{
    Host host;
    QVERIFY(host.start());
    QList<OutputState> shown;
    host.ports->onApply = [&shown](const OutputState& state, bool) { shown.append(state); };
    Controller controller(host.path());
    QVERIFY(controller.greet());

    const SlidePtr crowded = test::crowdedSlide(60000);
    ApplyCommand live;
    live.serial = 1;
    live.state.slide = crowded;
    live.state.nextSlide = test::crowdedSlide(2, QStringLiteral("after"));
    ApplyCommand black = live;
    black.serial = 2;
    black.state.isBlack = true;
    ApplyCommand clear = live;
    clear.serial = 3;
    clear.state.isCleared = true;
    ApplyCommand notice = clear;
    notice.serial = 4;
    notice.state.message.text = QStringLiteral("주차장 차량 12가 3456");
    notice.state.message.isVisible = true;
    const QByteArray picture = encode(live);
    QVERIFY(picture.size() > 2 * maxPartFrame);
    controller.sendRaw(picture + encode(black) + encode(clear) + encode(notice) + encode(PingCommand{9}));
    // Generous: a sanitised build on a loaded machine reads such a slide slowly.
    QVERIFY(controller.waitFor<PongEvent>([](const PongEvent& pong) { return pong.serial == 9; }, 300000));

    QCOMPARE(host.ports->calls, QStringList(4, QStringLiteral("apply crowded cut")));
    QCOMPARE(shown.size(), 4);
    for (const OutputState& state : shown) {
        QVERIFY(state.slide != crowded);
        QVERIFY(*state.slide == *crowded);
        QCOMPARE(state.nextSlide->uuid, QStringLiteral("after"));
    }
    QVERIFY(!shown[0].isBlack && !shown[0].isCleared);
    QVERIFY(shown[1].isBlack);
    QVERIFY(!shown[2].isBlack && shown[2].isCleared && !shown[2].message.isVisible);
    QVERIFY(shown[3].isCleared && shown[3].message.isVisible);
    QCOMPARE(shown[3].message.text, notice.state.message.text);
    QVERIFY(host.server->hasController());
}

// A controller that ends in the middle of a picture's parts leaves the
// outputs as they were: nothing of that picture is applied.
void TestOutputHostServer::aPictureCutShortIsNeverApplied()
{
    Host host;
    QVERIFY(host.start());
    Controller controller(host.path());
    QVERIFY(controller.greet());
    controller.send(applyOf(1, QStringLiteral("A")));
    QVERIFY(controller.sync());
    const QStringList before = host.ports->calls;

    ApplyCommand crowded;
    crowded.serial = 2;
    crowded.state.slide = test::crowdedSlide(30000);
    const QByteArray picture = encode(crowded);
    // Every part but the last.
    qsizetype parts = 0;
    qsizetype partsBytes = 0;
    while (partsBytes < picture.size()) {
        const qsizetype next = 4 + qFromBigEndian<quint32>(picture.constData() + partsBytes);
        if (partsBytes + next == picture.size())
            break;
        partsBytes += next;
        ++parts;
    }
    QVERIFY(parts >= 1);
    controller.sendRaw(picture.left(partsBytes));
    controller.leave();
    QTRY_VERIFY_WITH_TIMEOUT(!host.server->hasController(), 60000);
    QCOMPARE(host.ports->calls, before);

    Controller next(host.path());
    const std::optional<WelcomeEvent> welcome = next.greet();
    QVERIFY(welcome && welcome->hasPicture);
    QVERIFY(next.sync());
    QCOMPARE(host.ports->calls, before);
}

// A restarted program's mirror shows what the projector kept, the size of
// the mirror; a controller that finds nothing on the outputs is shown nothing.
void TestOutputHostServer::aReturningControllerIsShownTheKeptPicture()
{
    Host host;
    QVERIFY(host.start());
    QQuickWindow window;
    window.setColor(Qt::red);
    window.resize(1920, 1080);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    host.audienceWindows = {&window};

    auto first = std::make_unique<Controller>(host.path());
    std::optional<WelcomeEvent> welcome = first->greet();
    QVERIFY(welcome && !welcome->hasPicture);
    first->send(ConfigureCommand{configuration(3)});
    first->send(applyOf(1, QStringLiteral("A")));
    QVERIFY(first->sync());
    const QList<Event> told = first->takeEvents();
    QVERIFY(std::none_of(told.begin(), told.end(),
                         [](const Event& e) { return std::holds_alternative<EarlierPictureEvent>(e); }));
    first.reset();

    Controller second(host.path());
    welcome = second.greet();
    QVERIFY(welcome && welcome->hasPicture);
    const std::optional<EarlierPictureEvent> kept = second.waitFor<EarlierPictureEvent>();
    QVERIFY(kept);
    QCOMPARE(kept->image.size(), QSize(640, 360));
    QCOMPARE(kept->image.pixelColor(320, 180), QColor(Qt::red));
}

// A program started again takes over the windows the killed one left: the
// welcome names each open window with the configuration it shows, and no
// other (an unplugged display's, a disabled one's).
void TestOutputHostServer::aReturningControllerIsToldTheOpenWindows()
{
    Host host;
    host.ports->screens = {{7, QStringLiteral("projector"), QSizeF(1920, 1080)},
                           {8, QStringLiteral("stage"), QSizeF(1920, 1080)},
                           {10, QStringLiteral("side"), QSizeF(1280, 720)}};
    QVERIFY(host.start());
    auto first = std::make_unique<Controller>(host.path());
    std::optional<WelcomeEvent> welcome = first->greet();
    QVERIFY(welcome && welcome->openOutputs.isEmpty());
    OutputConfiguration audience = configuration(7);
    audience.theme = themeWithInset(0.07);
    OutputConfiguration stage = configuration(8, OutputRole::stage);
    stage.stageLayout = StageLayout::deck();
    stage.stagePictureLayout = StageLayout::videoMonitor();
    OutputConfiguration disabled = configuration(10);
    disabled.isEnabled = false;
    first->send(ConfigureCommand{stage});
    first->send(ConfigureCommand{configuration(9, OutputRole::broadcast)});
    first->send(ConfigureCommand{disabled});
    first->send(ConfigureCommand{audience});
    QVERIFY(first->sync());
    first.reset();

    auto second = std::make_unique<Controller>(host.path());
    welcome = second->greet();
    QVERIFY(welcome && welcome->hasPicture);
    QVERIFY(welcome->openOutputs == (QList<OutputConfiguration>{audience, stage}));
    second.reset();

    // Where the windows say which are open, their word stands: one per
    // display, each as its window shows it.
    OutputConfiguration shownAsStage = configuration(7, OutputRole::stage);
    Host told;
    told.openOutputs = [&] { return QList<OutputConfiguration>{shownAsStage, audience, disabled}; };
    QVERIFY(told.start());
    Controller third(told.path());
    welcome = third.greet();
    QVERIFY(welcome);
    QVERIFY(welcome->openOutputs == QList<OutputConfiguration>{shownAsStage});
}

void TestOutputHostServer::otherVersionIsToldAndEnded()
{
    Host host;
    QVERIFY(host.start());
    Controller controller(host.path());
    std::optional<WelcomeEvent> welcome = controller.greet(OutputHostProtocol::version + 1);
    QVERIFY(welcome);
    QCOMPARE(welcome->version, OutputHostProtocol::version);
    QVERIFY(controller.waitForDisconnected());
    QVERIFY(!host.server->hasController());
}

void TestOutputHostServer::hostEndsWhenLonely_data()
{
    QTest::addColumn<bool>("controllerCame");
    QTest::newRow("no controller ever came") << false;
    QTest::newRow("the controller left") << true;
}

void TestOutputHostServer::hostEndsWhenLonely()
{
    QFETCH(bool, controllerCame);

    using namespace std::chrono_literals;
    Host host;
    OutputHostServer::Options options;
    options.firstControllerWait = controllerCame ? 2000ms : 300ms;
    options.lonelyWait = 300ms;
    QVERIFY(host.start(options));
    QSignalSpy finished(host.server.get(), &OutputHostServer::finished);
    if (controllerCame) {
        auto controller = std::make_unique<Controller>(host.path());
        QVERIFY(controller->greet());
        // While a controller is there, the host stays.
        QTest::qWait(2500);
        QVERIFY(finished.isEmpty());
        controller.reset();
    }
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.front().front().value<OutputHostServer::Ending>(), OutputHostServer::Ending::lonely);
    // Alone is not quitting: the windows were left as they were.
    QVERIFY(!host.ports->calls.contains(QStringLiteral("removeAll")));
}

void TestOutputHostServer::quitClosesEveryOutput()
{
    Host host;
    QVERIFY(host.start());
    QSignalSpy finished(host.server.get(), &OutputHostServer::finished);
    Controller controller(host.path());
    QVERIFY(controller.greet());
    controller.send(ConfigureCommand{configuration(3)});
    controller.send(QuitCommand{});
    // Anything after the quit is not applied.
    controller.send(ConfigureCommand{configuration(4)});
    QVERIFY2(finished.wait(2000), qPrintable(host.ports->calls.join(';')));
    QCOMPARE(finished.front().front().value<OutputHostServer::Ending>(), OutputHostServer::Ending::quit);
    QCOMPARE(host.ports->calls, (QStringList{"configure 3 audience", "stopNDI", "hideBroadcast", "hideShare",
                                             "webPage none", "removeAll"}));
    // No second ending once the lonely wait would have run out.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
}

void TestOutputHostServer::testCommandsNeedTestMode_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("expected");
    QTest::newRow("step") << Command(StepCommand{16}) << "step 16";
    QTest::newRow("grab") << Command(GrabCommand{5, 9}) << "grab 9";
}

void TestOutputHostServer::testCommandsNeedTestMode()
{
    QFETCH(Command, command);
    QFETCH(QString, expected);

    {
        Host host;
        QVERIFY(host.start());
        Controller controller(host.path());
        QVERIFY(controller.greet());
        controller.send(command);
        QVERIFY(controller.waitForDisconnected());
        QVERIFY(host.windowCalls.isEmpty());
        QVERIFY(!controller.waitFor<GrabbedEvent>({}, 0));
    }
    Host host;
    OutputHostServer::Options options;
    options.testMode = true;
    QVERIFY(host.start(options));
    Controller controller(host.path());
    QVERIFY(controller.greet());
    controller.send(command);
    QVERIFY(controller.sync());
    QCOMPARE(host.windowCalls, QStringList{expected});
    if (std::holds_alternative<GrabCommand>(command)) {
        const std::optional<GrabbedEvent> grabbed = controller.waitFor<GrabbedEvent>();
        QVERIFY(grabbed);
        QCOMPARE(grabbed->serial, quint64(5));
        QCOMPARE(grabbed->image.size(), QSize(32, 18));
        QCOMPARE(grabbed->image.pixelColor(3, 3), QColor(Qt::magenta));
    }
}

void TestOutputHostServer::presentedAfterEveryAudienceWindowDrew()
{
    Host host;
    QVERIFY(host.start());
    QQuickWindow left;
    QQuickWindow right;
    for (QQuickWindow* window : {&left, &right}) {
        window->resize(64, 36);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    host.audienceWindows = {&left, &right};
    QSignalSpy leftFrames(&left, &QQuickWindow::frameSwapped);
    QSignalSpy rightFrames(&right, &QQuickWindow::frameSwapped);

    Controller controller(host.path());
    QVERIFY(controller.greet());
    controller.send(applyOf(1, QStringLiteral("A")));
    // The state changes nothing these windows draw; they draw a frame all the same.
    std::optional<PresentedEvent> presented = controller.waitFor<PresentedEvent>();
    QVERIFY(presented);
    QCOMPARE(presented->serial, quint64(1));
    QVERIFY(!leftFrames.isEmpty());
    QVERIFY(!rightFrames.isEmpty());

    // A window that closes before drawing holds nothing up.
    right.hide();
    controller.send(applyOf(2, QStringLiteral("B")));
    presented = controller.waitFor<PresentedEvent>();
    QVERIFY(presented);
    QCOMPARE(presented->serial, quint64(2));
}

// A window that tells how many listen to its frames.
class CountedWindow : public QQuickWindow {
public:
    int frameListeners() const { return receivers(SIGNAL(frameSwapped())) + receivers(SIGNAL(afterSynchronizing())); }
};

void TestOutputHostServer::framesAreWatchedOnlyWhenPresentsAreAskedFor_data()
{
    QTest::addColumn<bool>("reports");
    QTest::newRow("a service's host") << false;
    QTest::newRow("asked for presents") << true;
}

void TestOutputHostServer::framesAreWatchedOnlyWhenPresentsAreAskedFor()
{
    QFETCH(bool, reports);
    Host host;
    host.reportsPresents = reports;
    QVERIFY(host.start());
    CountedWindow window;
    window.resize(64, 36);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    host.audienceWindows = {&window};
    const int listenersBefore = window.frameListeners();

    Controller controller(host.path());
    QVERIFY(controller.greet());
    for (quint64 serial = 1; serial <= 3; ++serial)
        controller.send(applyOf(serial, QStringLiteral("S%1").arg(serial)));
    if (reports) {
        QVERIFY(controller.waitFor<PresentedEvent>([](const PresentedEvent& e) { return e.serial == 3; }));
        QVERIFY(window.frameListeners() > listenersBefore);
        return;
    }
    // Every picture was applied, and nothing listens to the window's frames.
    QVERIFY(controller.sync());
    QCOMPARE(host.ports->calls.filter(QStringLiteral("apply ")).size(), 3);
    QCOMPARE(window.frameListeners(), listenersBefore);
    // Frames drawn since are answered by nothing.
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.update();
    QTRY_VERIFY(!frames.isEmpty());
    QVERIFY(controller.sync());
    for (const Event& event : controller.takeEvents())
        QVERIFY2(!std::holds_alternative<PresentedEvent>(event), "a host not asked for presents sent one");
}

void TestOutputHostServer::presentedOnlyOnceTheSlidePictureIsUp()
{
    Host host;
    QVERIFY(host.start());
    QQuickWindow window;
    window.resize(160, 90);
    SlideOutputView view(SlideTheme::sanctuary(), window.contentItem());
    view.setSize(QSizeF(160, 90));
    view.setCrossfadeDuration(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    host.audienceWindows = {&window};
    host.slideView = &view;
    host.ports->onApply = [&view](const OutputState& state, bool animated) { view.apply(state, animated); };

    Controller controller(host.path());
    QVERIFY(controller.greet());
    // The slide picture is drawn on the renderer's thread and reaches the view
    // after the apply: the frames the window draws meanwhile still show the
    // slide before. Each answer must come with the new colour on screen.
    const QList<QColor> colours{Qt::red, Qt::blue, Qt::green, Qt::red};
    quint64 serial = 0;
    for (const QColor& colour : colours) {
        ApplyCommand command;
        command.serial = ++serial;
        command.state.slide = test::slideWith(
            {SlideElement(std::make_shared<Shape>(QStringLiteral("shape%1").arg(serial), RVRect3D{0, 0, 0, 1920, 1080},
                                                  RVColor{colour.redF(), colour.greenF(), colour.blueF(), 1}, 1.0))},
            RVColor::black, std::nullopt, QStringLiteral("slide%1").arg(serial));
        // A large picture drawn first keeps the renderer busy for a while, as
        // a loaded machine does: the window draws frames before the slide comes.
        QObject elsewhere;
        SlidePictureKey large;
        large.slide = command.state.slide;
        large.documentSize = QSizeF(1920, 1080);
        large.pixelSize = QSize(7680, 4320);
        ProgramRenderer::shared().request(large, &elsewhere, [](const QImage&) {});
        controller.send(command);
        const std::optional<PresentedEvent> presented = controller.waitFor<PresentedEvent>({}, 30000);
        QVERIFY(presented);
        QCOMPARE(presented->serial, serial);
        QVERIFY(!view.awaitsPicture());
        const QColor shown = window.grabWindow().pixelColor(80, 45);
        QVERIFY2(shown == colour, qPrintable(QStringLiteral("slide %1: %2 on screen, %3 wanted")
                                                 .arg(serial)
                                                 .arg(shown.name(), QColor(colour).name())));
    }
}

void TestOutputHostServer::secondHostFindsTheRendezvousServed()
{
    Host first;
    QVERIFY(first.start());
    OutputHostServer second(LiveOutputs::of(std::make_shared<RecordingPorts>()), {},
                            OutputHostServer::Options{first.path()});
    QCOMPARE(second.listen(), OutputHostServer::ListenResult::alreadyServed);
    // The first host still answers.
    Controller controller(first.path());
    QVERIFY(controller.greet());

    // A socket left behind by a host that died is taken over.
    first.server.reset();
    QFile stale(first.path());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    OutputHostServer third(LiveOutputs::of(std::make_shared<RecordingPorts>()), {},
                           OutputHostServer::Options{first.path()});
    QCOMPARE(third.listen(), OutputHostServer::ListenResult::listening);
    Controller next(first.path());
    QVERIFY(next.greet());
}

void TestOutputHostServer::peersOfOtherUsersAreRefused_data()
{
    QTest::addColumn<std::optional<PeerProcess::Credentials>>("peer");
    QTest::addColumn<quint32>("own");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same user") << std::optional(PeerProcess::Credentials{100, 1000}) << 1000u << true;
    QTest::newRow("another user") << std::optional(PeerProcess::Credentials{100, 1001}) << 1000u << false;
    QTest::newRow("root, to a user's host") << std::optional(PeerProcess::Credentials{100, 0}) << 1000u << false;
    QTest::newRow("a user, to root's host") << std::optional(PeerProcess::Credentials{100, 1000}) << 0u << false;
    QTest::newRow("credentials unknown") << std::optional<PeerProcess::Credentials>() << 1000u << false;
}

void TestOutputHostServer::peersOfOtherUsersAreRefused()
{
    QFETCH(std::optional<PeerProcess::Credentials>, peer);
    QFETCH(quint32, own);
    QFETCH(bool, accepted);
    QCOMPARE(OutputHostServer::acceptsPeer(peer, own), accepted);
}

void TestOutputHostServer::socketCredentialsNameThisUser()
{
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const auto peer = PeerProcess::ofSocket(ends[0]);
    QVERIFY(OutputHostServer::acceptsPeer(peer, PeerProcess::ownUserID()));
    QCOMPARE(peer->pid, qint64(::getpid()));
    ::close(ends[0]);
    ::close(ends[1]);
    // Not a socket: no credentials, no entry.
    QVERIFY(!OutputHostServer::acceptsPeer(PeerProcess::ofSocket(-1), PeerProcess::ownUserID()));
}

namespace {

// A preview as the card shows it: its size and the colour in its middle.
QString described(const CapturePreviewEvent& preview)
{
    return QStringLiteral("%1 %2x%3 %4")
        .arg(preview.serial)
        .arg(preview.image.width())
        .arg(preview.image.height())
        .arg(preview.image.pixelColor(preview.image.width() / 2, preview.image.height() / 2).name());
}

} // namespace

// The program picks the window; the host captures it for the outputs,
// answers the start and sends the card small pictures of what it captures,
// the latest last, until the capture is stopped or ends by itself.
void TestOutputHostServer::aChosenWindowIsCapturedAndPreviewed()
{
    test::CaptureRig rig;
    Host host;
    host.capture = rig.capture.get();
    // The outputs tell of a capture that ended by itself, as the output window controller does.
    rig.capture->onEnded = [&host] { host.ports->onCaptureEnded(); };
    QVERIFY(host.start());
    Controller controller(host.path());
    QVERIFY(controller.greet());

    controller.send(CaptureWindowCommand{5, 0x00400007, QSize(2560, 1440)});
    QVERIFY(controller.sync());
    QCOMPARE(host.ports->calls, QStringList());
    QCOMPARE(rig.backend->starts.size(), 1);
    QCOMPARE(rig.backend->starts.last().window.id, 0x00400007u);
    QCOMPARE(rig.backend->starts.last().size, WindowCapture::captureSize(QSize(2560, 1440)));
    QVERIFY(!controller.waitFor<CaptureStartedEvent>({}, 200));

    rig.callbacks().started(QString());
    const std::optional<CaptureStartedEvent> started = controller.waitFor<CaptureStartedEvent>();
    QVERIFY(started);
    QCOMPARE(started->serial, quint64(5));
    QCOMPARE(started->error, QString());

    rig.callbacks().frame(test::frameOf(Qt::green, QSize(1920, 1080)));
    std::optional<CapturePreviewEvent> preview = controller.waitFor<CapturePreviewEvent>();
    QVERIFY(preview);
    QCOMPARE(described(*preview), QStringLiteral("5 320x180 #00ff00"));
    // Frames come far faster than a card needs: the last of them arrives, and not every one.
    for (int i = 0; i < 30; ++i) {
        rig.callbacks().frame(test::frameOf(i == 29 ? Qt::blue : Qt::red, QSize(1920, 1080)));
        QCoreApplication::processEvents();
    }
    QStringList previews;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const Event& event : controller.takeEvents())
                if (const auto* picture = std::get_if<CapturePreviewEvent>(&event))
                    previews.append(described(*picture));
            return !previews.isEmpty() && previews.last() == QStringLiteral("5 320x180 #0000ff");
        },
        10000));
    QVERIFY2(previews.size() < 30, qPrintable(previews.join(QStringLiteral(", "))));

    // The operator's stop: the stream goes, and no end is reported for it.
    controller.send(StopCaptureCommand{});
    QVERIFY(controller.sync());
    QCOMPARE(rig.backend->aliveStreams, 0);
    QVERIFY(!rig.capture->isCapturing());

    // Another window, whose capture ends by itself: the end is told, the previews stop.
    controller.send(CaptureWindowCommand{6, 0x00400009, QSize(800, 600)});
    QVERIFY(controller.sync());
    rig.callbacks().started(QString());
    QVERIFY(controller.waitFor<CaptureStartedEvent>([](const CaptureStartedEvent& e) { return e.serial == 6; }));
    rig.callbacks().ended(QStringLiteral("창이 닫혔습니다"));
    QVERIFY(controller.waitFor<CaptureEndedEvent>());
    controller.takeEvents();
    rig.callbacks().frame(test::frameOf(Qt::green, QSize(1920, 1080)));
    QVERIFY(controller.sync());
    for (const Event& event : controller.takeEvents())
        QVERIFY2(!std::holds_alternative<CaptureEndedEvent>(event) &&
                     !std::holds_alternative<CapturePreviewEvent>(event),
                 name(event));
}

void TestOutputHostServer::aCaptureThatCannotStartIsAnsweredWithWhy_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("error");
    QTest::newRow("cannot even be set up") << "setup" << QStringLiteral("설정 실패");
    QTest::newRow("the stream fails") << "stream" << QStringLiteral("창이 닫혔습니다");
    QTest::newRow("a host without capture") << "none" << QStringLiteral("창을 가져올 수 없습니다");
}

void TestOutputHostServer::aCaptureThatCannotStartIsAnsweredWithWhy()
{
    QFETCH(QString, how);
    QFETCH(QString, error);
    test::CaptureRig rig;
    rig.backend->startFails = how == QLatin1String("setup");
    Host host;
    if (how != QLatin1String("none"))
        host.capture = rig.capture.get();
    QVERIFY(host.start());
    Controller controller(host.path());
    QVERIFY(controller.greet());
    controller.send(CaptureWindowCommand{8, 0x00400007, QSize(640, 480)});
    QVERIFY(controller.sync());
    if (how == QLatin1String("stream"))
        rig.callbacks().started(error);
    const std::optional<CaptureStartedEvent> started = controller.waitFor<CaptureStartedEvent>();
    QVERIFY(started);
    QCOMPARE(started->serial, quint64(8));
    QCOMPARE(started->error, error);
    QVERIFY(!rig.capture->isCapturing());
    // Frames of a capture that did not start go nowhere.
    if (how == QLatin1String("stream"))
        rig.callbacks().frame(test::frameOf(Qt::green));
    QVERIFY(!controller.waitFor<CapturePreviewEvent>({}, 300));
}

// The program picked again before the host knew how the first start went:
// only the start it asked for last is answered.
void TestOutputHostServer::onlyTheLatestStartIsAnswered()
{
    test::CaptureRig rig;
    Host host;
    host.capture = rig.capture.get();
    QVERIFY(host.start());
    Controller controller(host.path());
    QVERIFY(controller.greet());
    controller.send(CaptureWindowCommand{1, 0x00400007, QSize(640, 480)});
    controller.send(CaptureWindowCommand{2, 0x00400009, QSize(640, 480)});
    QVERIFY(controller.sync());
    QCOMPARE(rig.backend->starts.size(), 2);
    rig.backend->starts.first().callbacks.started(QString());
    rig.backend->starts.last().callbacks.started(QString());
    const std::optional<CaptureStartedEvent> started = controller.waitFor<CaptureStartedEvent>();
    QVERIFY(started);
    QCOMPARE(started->serial, quint64(2));
    QVERIFY(controller.sync());
    QVERIFY(!controller.waitFor<CaptureStartedEvent>({}, 200));
}

void TestOutputHostServer::aCaptureEndsWithTheConnectionThatStartedIt_data()
{
    QTest::addColumn<bool>("oldCloses");
    QTest::addColumn<bool>("started");
    // A program that quit or was killed: its connection closes.
    QTest::newRow("running, the connection closed") << true << true;
    QTest::newRow("still starting, the connection closed") << true << false;
    // A program that stopped and never pings again, replaced by a new one.
    QTest::newRow("running, the program fell silent and was replaced") << false << true;
}

// Nobody is left to end a capture whose program is gone: the host ends it
// with that connection, and the outputs show nothing of the window any more.
void TestOutputHostServer::aCaptureEndsWithTheConnectionThatStartedIt()
{
    QFETCH(bool, oldCloses);
    QFETCH(bool, started);
    using namespace std::chrono_literals;
    test::CaptureRig rig;
    Host host;
    host.capture = rig.capture.get();
    OutputHostServer::Options options;
    options.controllerSilence = 300ms;
    QVERIFY(host.start(options));
    QObject output;
    QImage shown;
    rig.capture->subscribe(&output, [&shown](const QImage& frame) { shown = frame; });

    auto first = std::make_unique<Controller>(host.path());
    QVERIFY(first->greet());
    first->send(CaptureWindowCommand{3, 0x00400007, QSize(640, 480)});
    QVERIFY(first->sync());
    QCOMPARE(rig.backend->aliveStreams, 1);
    if (started) {
        rig.callbacks().started(QString());
        QVERIFY(first->waitFor<CaptureStartedEvent>());
        rig.callbacks().frame(test::frameOf(Qt::green));
        QTRY_VERIFY(!shown.isNull());
        QVERIFY(rig.capture->isCapturing());
    }

    std::unique_ptr<Controller> second;
    if (oldCloses) {
        first->leave();
        QVERIFY(first->waitForDisconnected());
    } else {
        // Longer than the bound, whatever the machine's speed: silence only grows.
        QTest::qWait(600);
        second = std::make_unique<Controller>(host.path());
        QVERIFY(second->greet());
        QVERIFY(first->waitForDisconnected());
    }
    QTRY_COMPARE(rig.backend->aliveStreams, 0);
    QVERIFY(!rig.capture->isCapturing());
    QVERIFY(shown.isNull());
    // Ended by the host, not by itself: nobody hears of an end.
    QCOMPARE(rig.ended, 0);
    if (second) {
        QVERIFY(second->sync());
        for (const Event& event : second->takeEvents())
            QVERIFY2(!std::holds_alternative<CaptureEndedEvent>(event) &&
                         !std::holds_alternative<CaptureStartedEvent>(event),
                     name(event));
    }
    rig.capture->unsubscribe(&output);
}

// The page's snapshots are taken in the host; the program's card gets each
// new one at a card's size, and a controller that comes gets the current one.
void TestOutputHostServer::webPageSnapshotsGoToTheController()
{
    WebPageSnapshots snapshots;
    Host host;
    host.snapshots = &snapshots;
    QVERIFY(host.start());
    auto controller = std::make_unique<Controller>(host.path());
    QVERIFY(controller->greet());
    // None yet: the program may still hold a picture of an earlier host's.
    std::optional<WebPageSnapshotEvent> snapshot = controller->waitFor<WebPageSnapshotEvent>();
    QVERIFY(snapshot);
    QVERIFY(snapshot->image.isNull());

    QImage page(640, 2560, QImage::Format_ARGB32_Premultiplied);
    page.fill(QColor(255, 128, 0));
    snapshots.setImage(page);
    snapshot = controller->waitFor<WebPageSnapshotEvent>();
    QVERIFY(snapshot);
    QCOMPARE(snapshot->image.size(), QSize(45, 180));
    QCOMPARE(snapshot->image.pixelColor(22, 90), QColor(255, 128, 0));

    snapshots.setImage(QImage());
    snapshot = controller->waitFor<WebPageSnapshotEvent>();
    QVERIFY(snapshot);
    QVERIFY(snapshot->image.isNull());

    snapshots.setImage(page);
    QVERIFY(controller->waitFor<WebPageSnapshotEvent>());
    controller.reset();
    Controller next(host.path());
    QVERIFY(next.greet());
    snapshot = next.waitFor<WebPageSnapshotEvent>();
    QVERIFY(snapshot);
    QCOMPARE(snapshot->image.size(), QSize(45, 180));
}

QTEST_MAIN(TestOutputHostServer)
#include "tst_OutputHostServer.moc"
