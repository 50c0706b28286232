// The program's side of the output host against a fake host on a real local
// socket: port calls arrive as commands, queries follow the host's status,
// the ports' callbacks follow its events, a new host gets the whole picture,
// and a host that stops reading leaves a small backlog behind.

#include <OutputHost/OutputHostClient.h>

#include <OutputHost/CommandAssembler.h>

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <OutputKit/Capture/WindowCapture.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>
#include <Platform/Desktop/DesktopWindows.h>
#include <Support/SongFixtures.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;

namespace {

// The host's end of one connection: every command it reads, decoded.
class FakeHost : public QObject {
public:
    explicit FakeHost(const QString& path)
    {
        QLocalServer::removeServer(path);
        QVERIFY(m_server.listen(path));
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            peer = m_server.nextPendingConnection();
            connect(peer, &QLocalSocket::readyRead, this, [this] { read(); });
        });
    }

    // Stops taking bytes from the socket: the kernel's buffer fills and the client's writes back up.
    void stopReading()
    {
        m_reading = false;
        peer->setReadBufferSize(16 * 1024);
    }
    void resumeReading()
    {
        m_reading = true;
        peer->setReadBufferSize(0);
        read();
    }
    void send(const Event& event)
    {
        peer->write(encode(event));
        peer->flush();
    }

    QStringList names() const
    {
        QStringList names;
        for (const Command& command : received)
            names.append(QString::fromLatin1(name(command)));
        return names;
    }
    template <typename T> QList<T> all() const
    {
        QList<T> found;
        for (const Command& command : received)
            if (const auto* message = std::get_if<T>(&command))
                found.append(*message);
        return found;
    }

    QLocalSocket* peer = nullptr;
    QList<Command> received;

private:
    void read()
    {
        if (!m_reading)
            return;
        m_reader.append(peer->readAll());
        while (const std::optional<QByteArray> frame = m_reader.next())
            if (std::optional<Command> command = m_commands.take(*frame))
                received.append(std::move(*command));
    }

    QLocalServer m_server;
    FrameReader m_reader{maxCommandFrame};
    CommandAssembler m_commands;
    bool m_reading = true;
};

class FakeDisplays : public DisplayProvider {
public:
    QList<DisplayScreen> list;
    QList<DisplayScreen> screens() const override { return list; }
    std::optional<quint32> mainDisplay() const override
    {
        return list.isEmpty() ? std::nullopt : std::optional<quint32>(list.first().id);
    }
    QPoint pointerPosition() const override { return {}; }
};

QImage filledPicture(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A window of another program, as the X server lists it to the picker.
DesktopWindow meetingWindow()
{
    return DesktopWindow{0x00400007, QStringLiteral("화상 회의"), QSize(1280, 720), QStringLiteral("zoom")};
}

OutputState stateWithCaption(const QString& caption)
{
    OutputState state;
    state.liveCaption = caption;
    return state;
}

// Equal field by field; the slides, the host's own objects, by their content.
bool sameState(const OutputState& arrived, const OutputState& sent)
{
    const auto sameSlide = [](const std::shared_ptr<const Slide>& a, const std::shared_ptr<const Slide>& b) {
        return a == b || (a && b && *a == *b);
    };
    OutputState withoutSlides = arrived;
    OutputState sentWithoutSlides = sent;
    withoutSlides.slide = withoutSlides.nextSlide = sentWithoutSlides.slide = sentWithoutSlides.nextSlide = nullptr;
    return sameSlide(arrived.slide, sent.slide) && sameSlide(arrived.nextSlide, sent.nextSlide) &&
           withoutSlides == sentWithoutSlides;
}

OutputConfiguration configurationOf(quint32 displayID, OutputRole role = OutputRole::audience)
{
    OutputConfiguration configuration;
    configuration.displayID = displayID;
    configuration.role = role;
    return configuration;
}

BroadcastStyle redStyle()
{
    BroadcastStyle style;
    style.key = BroadcastStyle::Key::black;
    style.position = BroadcastStyle::Position::center;
    return style;
}

struct PortCall {
    const char* name;
    std::function<void(OutputHostClient&)> call;
    Command expected;
};

std::vector<PortCall> portCalls()
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.safeAreaInset = 12;
    const QImage logo = [] {
        QImage image(8, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    }();
    return {
        {"apply animated", [](OutputHostClient& c) { c.apply(stateWithCaption(QStringLiteral("말씀")), true); },
         ApplyCommand{1, stateWithCaption(QStringLiteral("말씀")), true}},
        {"crossfade", [](OutputHostClient& c) { c.setCrossfadeDuration(1.5); }, CrossfadeCommand{1.5}},
        {"theme", [theme](OutputHostClient& c) { c.setTheme(theme); }, ThemeCommand{theme}},
        {"logo", [logo](OutputHostClient& c) { c.setLogo(logo); }, LogoCommand{logo}},
        {"logo hidden", [](OutputHostClient& c) { c.setLogo(std::nullopt); }, LogoCommand{}},
        {"configure", [](OutputHostClient& c) { c.configure(configurationOf(7, OutputRole::stage)); },
         ConfigureCommand{configurationOf(7, OutputRole::stage)}},
        {"remove output", [](OutputHostClient& c) { c.removeOutput(7); }, RemoveOutputCommand{7}},
        {"remove all", [](OutputHostClient& c) { c.removeAllOutputs(); }, RemoveAllOutputsCommand{}},
        {"prewarm", [](OutputHostClient& c) { c.prewarm(QUrl::fromLocalFile(QStringLiteral("/m/찬양.mp4"))); },
         PrewarmCommand{QUrl::fromLocalFile(QStringLiteral("/m/찬양.mp4"))}},
        {"pause", [](OutputHostClient& c) { c.pauseMedia(); }, TransportCommand{TransportCommand::Action::pause}},
        {"resume", [](OutputHostClient& c) { c.resumeMedia(); }, TransportCommand{TransportCommand::Action::resume}},
        {"restart", [](OutputHostClient& c) { c.restartMedia(); }, TransportCommand{TransportCommand::Action::restart}},
        {"seek", [](OutputHostClient& c) { c.seekMedia(42.5); }, SeekCommand{42.5}},
        {"mute", [](OutputHostClient& c) { c.setMediaMuted(true); }, MutedCommand{true}},
        {"volume", [](OutputHostClient& c) { c.setMediaVolume(0.25); }, VolumeCommand{0.25}},
        {"fit", [](OutputHostClient& c) { c.setMediaFit(MediaCue::Fit::fill); }, FitCommand{MediaCue::Fit::fill}},
        {"measure", [](OutputHostClient& c) { c.setMeasuresPlayback(true); }, MeasuresPlaybackCommand{true}},
        {"audio device", [](OutputHostClient& c) { c.setAudioOutputDeviceUID(QStringLiteral("hw:1")); },
         AudioDeviceCommand{QStringLiteral("hw:1")}},
        {"audio default", [](OutputHostClient& c) { c.setAudioOutputDeviceUID(std::nullopt); }, AudioDeviceCommand{}},
        {"share window", [theme](OutputHostClient& c) { c.showShareWindow(theme); }, ShareWindowCommand{theme}},
        {"share hidden", [](OutputHostClient& c) { c.hideShareWindow(); }, ShareWindowCommand{}},
        {"broadcast window", [](OutputHostClient& c) { c.showBroadcastWindow(redStyle()); },
         BroadcastWindowCommand{redStyle()}},
        {"broadcast hidden", [](OutputHostClient& c) { c.hideBroadcastWindow(); }, BroadcastWindowCommand{}},
        {"broadcast style", [](OutputHostClient& c) { c.setBroadcastStyle(redStyle()); },
         BroadcastStyleCommand{redStyle()}},
        {"start NDI", [](OutputHostClient& c) { QVERIFY(!c.startNDI(redStyle())); }, StartNDICommand{1, redStyle()}},
        {"stop NDI", [](OutputHostClient& c) { c.stopNDI(); }, StopNDICommand{}},
        {"web page", [](OutputHostClient& c) { c.setWebPage(QUrl(QStringLiteral("https://example.org/"))); },
         WebPageCommand{QUrl(QStringLiteral("https://example.org/"))}},
        {"web page off", [](OutputHostClient& c) { c.setWebPage(std::nullopt); }, WebPageCommand{}},
        {"snapshotting", [](OutputHostClient& c) { c.setWebPageSnapshotting(true); }, WebPageSnapshottingCommand{true}},
        {"reload web page", [](OutputHostClient& c) { c.reloadWebPage(); }, ReloadWebPageCommand{}},
    };
}

struct EventCase {
    const char* name;
    Event event;
    QString expected;
};

std::vector<EventCase> eventCases()
{
    PlaybackReading reading;
    reading.framesPerSecond = 29.5;
    reading.isPlaying = true;
    return {
        {"reading", PlaybackReadingEvent{reading}, QStringLiteral("reading 29.5")},
        {"reading ended", PlaybackReadingEvent{}, QStringLiteral("reading none")},
        {"media ended", MediaEndedEvent{}, QStringLiteral("mediaEnded")},
        {"media refused", MediaRefusedEvent{QStringLiteral("재생할 수 없는 파일")},
         QStringLiteral("refused 재생할 수 없는 파일")},
        {"main thread recovered", MainThreadRecoveredEvent{}, QStringLiteral("recovered")},
        {"request stop", RequestStopEvent{9}, QStringLiteral("requestStop 9")},
        {"window closed", WindowClosedEvent{4}, QStringLiteral("windowClosed 4")},
        {"screens changed", ScreensChangedEvent{}, QStringLiteral("screensChanged")},
        {"share closed", ShareWindowClosedEvent{}, QStringLiteral("shareClosed")},
        {"broadcast closed", BroadcastWindowClosedEvent{}, QStringLiteral("broadcastClosed")},
        {"NDI failed", NDIFailedEvent{NDIError::senderFailed()},
         QStringLiteral("ndiFailed ") + NDIError::senderFailed().message()},
        {"web page failed",
         WebPageFailedEvent{QUrl(QStringLiteral("https://example.org/order")),
                            QStringLiteral("웹 페이지를 보여 주던 프로그램이 멈췄습니다")},
         QStringLiteral("webPageFailed https://example.org/order 웹 페이지를 보여 주던 프로그램이 멈췄습니다")},
    };
}

} // namespace

class tst_OutputHostClient : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_hosts = 0;

    QString nextPath() { return m_dir.filePath(QStringLiteral("host-%1").arg(++m_hosts)); }

    // Attaches the client to a new fake host and waits for the greeting and the replayed picture.
    // A host that answers the greeting as a newly started one does (it shows
    // no picture of an earlier program), unless told to stay silent.
    enum class Greeting { welcome, none };
    std::unique_ptr<FakeHost> connectTo(OutputHostClient& client, int expectedCommands,
                                        Greeting greeting = Greeting::welcome)
    {
        const QString path = nextPath();
        auto host = std::make_unique<FakeHost>(path);
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        if (!socket->waitForConnected(2000))
            return nullptr;
        client.attach(std::move(socket));
        if (greeting == Greeting::welcome) {
            if (!QTest::qWaitFor([&] { return !host->received.isEmpty(); }, 5000))
                return nullptr;
            host->send(WelcomeEvent{version, 4242, false});
            if (!QTest::qWaitFor([&] { return client.isWelcomed(); }, 5000))
                return nullptr;
        }
        if (!QTest::qWaitFor([&] { return host->received.size() >= expectedCommands; }, 5000))
            return nullptr;
        return host;
    }

    // The operator's choice of meetingWindow() in the picker; the command the host read for it.
    static std::optional<CaptureWindowCommand> chooseWindow(OutputHostClient& client, FakeHost& host)
    {
        const qsizetype before = host.all<CaptureWindowCommand>().size();
        client.windowCapture().startCapture(meetingWindow());
        if (!QTest::qWaitFor([&] { return host.all<CaptureWindowCommand>().size() > before; }, 10000))
            return std::nullopt;
        return host.all<CaptureWindowCommand>().last();
    }

    // Every event the host sent before this was handled by the client.
    static bool handled(OutputHostClient& client, FakeHost& host)
    {
        QSignalSpy ponged(&client, &OutputHostClient::ponged);
        host.send(PongEvent{client.ping()});
        return QTest::qWaitFor([&] { return ponged.size() == 1; }, 5000);
    }

    void record(OutputHostClient& client, QStringList& log)
    {
        client.onPlaybackReading = [&log](const std::optional<PlaybackReading>& reading) {
            log.append(reading ? QStringLiteral("reading %1").arg(reading->framesPerSecond)
                               : QStringLiteral("reading none"));
        };
        client.onCaptureEnded = [&log] { log.append(QStringLiteral("captureEnded")); };
        client.onMediaEndedRequestingBlack = [&log] { log.append(QStringLiteral("mediaEnded")); };
        client.onMediaRefused = [&log](const QString& message) { log.append(QStringLiteral("refused ") + message); };
        client.onMainThreadRecovered = [&log] { log.append(QStringLiteral("recovered")); };
        client.onRequestStop = [&log](quint32 id) { log.append(QStringLiteral("requestStop %1").arg(id)); };
        client.onWindowClosed = [&log](quint32 id) { log.append(QStringLiteral("windowClosed %1").arg(id)); };
        client.onScreensChanged = [&log] { log.append(QStringLiteral("screensChanged")); };
        client.onShareWindowClosed = [&log] { log.append(QStringLiteral("shareClosed")); };
        client.onBroadcastWindowClosed = [&log] { log.append(QStringLiteral("broadcastClosed")); };
        client.onNDIFailed = [&log](const NDIError& error) {
            log.append(QStringLiteral("ndiFailed ") + error.message());
        };
        client.onWebPageFailed = [&log](const std::optional<QUrl>& url, const QString& reason) {
            log.append(QStringLiteral("webPageFailed %1 %2").arg(url ? url->toString() : QString(), reason));
        };
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void greetsFirstThenAwaitsWelcome()
    {
        OutputHostClient client;
        QSignalSpy welcomed(&client, &OutputHostClient::welcomed);
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        const auto hello = std::get_if<HelloCommand>(&host->received.first());
        QVERIFY(hello);
        QCOMPARE(hello->version, version);
        QCOMPARE(hello->controllerPid, QCoreApplication::applicationPid());
        QVERIFY(!client.isWelcomed());
        host->send(WelcomeEvent{version, 4242, true});
        QTRY_COMPARE(welcomed.size(), 1);
        QCOMPARE(welcomed.first().at(0).toLongLong(), qint64(4242));
        QCOMPARE(welcomed.first().at(1).toBool(), true);
        QVERIFY(client.isWelcomed());
    }

    // A program killed and started again finds the host still showing the
    // killed one's picture: it leaves that picture up through whatever it
    // puts back itself (a recovered session's background), until the
    // operator puts a picture on air; a host without a picture, or a program
    // whose operator already put one on air, takes the program's picture at
    // the welcome.
    void aRestartedProgramKeepsTheHostsPictureUntilItShowsOne_data()
    {
        QTest::addColumn<bool>("hostHasPicture");
        QTest::addColumn<QString>("programCaption");
        QTest::addColumn<bool>("operatorFirst");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("host showing, program empty") << true << QString() << false << true;
        QTest::newRow("host empty, program empty") << false << QString() << false << false;
        QTest::newRow("host showing, program put back a picture") << true << QStringLiteral("하나") << false << true;
        QTest::newRow("host showing, operator on air") << true << QStringLiteral("하나") << true << false;
    }
    void aRestartedProgramKeepsTheHostsPictureUntilItShowsOne()
    {
        QFETCH(bool, hostHasPicture);
        QFETCH(QString, programCaption);
        QFETCH(bool, operatorFirst);
        QFETCH(bool, keeps);
        OutputHostClient client;
        if (operatorFirst)
            client.operatorTakesOver();
        client.apply(stateWithCaption(programCaption), false);
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        // Nothing of the picture before the host has said what it shows.
        QVERIFY(host->all<ApplyCommand>().isEmpty());
        host->send(WelcomeEvent{version, 4242, hostHasPicture});
        QTRY_VERIFY(client.isWelcomed());
        // A ping arrives behind everything sent before it.
        client.ping();
        QTRY_VERIFY(!host->all<PingCommand>().isEmpty());
        QCOMPARE(client.keepsAdoptedPicture(), keeps);
        QCOMPARE(host->all<ApplyCommand>().size(), keeps ? 0 : 1);
        if (!keeps) {
            QCOMPARE(host->all<ApplyCommand>().last().state, stateWithCaption(programCaption));
            return;
        }
        // What the program puts back meanwhile, empty or not, leaves the host's picture alone ...
        client.apply(stateWithCaption(QString()), true);
        client.apply(stateWithCaption(QStringLiteral("배경")), true);
        const quint32 serial = client.ping();
        QTRY_VERIFY(host->all<PingCommand>().size() == 2 && host->all<PingCommand>().last().serial == serial);
        QVERIFY(host->all<ApplyCommand>().isEmpty());
        QVERIFY(client.keepsAdoptedPicture());
        // ... and the operator's first picture replaces it, as the operator sent it.
        client.operatorTakesOver();
        QVERIFY(!client.keepsAdoptedPicture());
        client.apply(stateWithCaption(QStringLiteral("둘")), true);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        QCOMPARE(host->all<ApplyCommand>().last().state, stateWithCaption(QStringLiteral("둘")));
        QCOMPARE(host->all<ApplyCommand>().last().animated, true);
        // From then on every picture goes, empty ones too.
        client.apply(stateWithCaption(QString()), true);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 2);
    }

    // A connection made anew before the operator put a picture on air (the
    // first one broke) may find the same host, still showing the earlier
    // run's picture: it is kept as at the first welcome. A host that shows
    // nothing (one started since) takes the program's picture.
    void aHostMetAgainBeforeTheOperatorActsKeepsItsPicture_data()
    {
        QTest::addColumn<bool>("hostHasPicture");
        QTest::newRow("the same host, still showing") << true;
        QTest::newRow("a host started since") << false;
    }
    void aHostMetAgainBeforeTheOperatorActsKeepsItsPicture()
    {
        QFETCH(bool, hostHasPicture);
        OutputHostClient client;
        client.apply(stateWithCaption(QStringLiteral("배경")), false);
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        host->send(WelcomeEvent{version, 4242, true});
        QTRY_VERIFY(client.isWelcomed());
        host.reset();
        QTRY_VERIFY(!client.isAttached());

        auto again = connectTo(client, 1, Greeting::none);
        QVERIFY(again);
        QVERIFY(handled(client, *again));
        QVERIFY(again->all<ApplyCommand>().isEmpty());
        again->send(WelcomeEvent{version, 4242, hostHasPicture});
        QTRY_VERIFY(client.isWelcomed());
        QVERIFY(handled(client, *again));
        QCOMPARE(client.keepsAdoptedPicture(), hostHasPicture);
        QCOMPARE(again->all<ApplyCommand>().size(), hostHasPicture ? 0 : 1);
    }

    // The operator's clear (clear text or clear all) is a picture of its
    // own, though it shows nothing: the earlier run's picture must not
    // outlive it on the projector.
    void aClearByTheOperatorTakesDownTheAdoptedPicture()
    {
        OutputHostClient client;
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        host->send(WelcomeEvent{version, 4242, true});
        QTRY_VERIFY(client.isWelcomed());
        QVERIFY(client.keepsAdoptedPicture());
        OutputState cleared;
        cleared.isCleared = true;
        client.operatorTakesOver();
        client.apply(cleared, true);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        QCOMPARE(host->all<ApplyCommand>().last().state, cleared);
        QVERIFY(!client.keepsAdoptedPicture());
    }

    // The windows the host names in its welcome go to the roles as they are:
    // all but those the program configured or closed itself after it greeted
    // the host (what it sent replaces what the host had). Only the first
    // host's: a host started later holds nothing of an earlier run.
    void theHostsOpenWindowsGoToTheRoles_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<quint32>>("adopted");
        QTest::newRow("nothing set before the welcome") << QString() << QList<quint32>{5, 6, 7};
        QTest::newRow("one configured before") << QStringLiteral("configure:5") << QList<quint32>{6, 7};
        QTest::newRow("one closed before") << QStringLiteral("remove:6") << QList<quint32>{5, 7};
        QTest::newRow("all closed before") << QStringLiteral("removeAll") << QList<quint32>{};
    }
    void theHostsOpenWindowsGoToTheRoles()
    {
        QFETCH(QString, before);
        QFETCH(QList<quint32>, adopted);
        OutputHostClient client;
        QList<QList<OutputConfiguration>> adoptions;
        client.onOutputsAdopted = [&adoptions](const QList<OutputConfiguration>& windows) {
            adoptions.append(windows);
        };
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        if (before.startsWith(QStringLiteral("configure:")))
            client.configure(configurationOf(before.section(QLatin1Char(':'), 1).toUInt()));
        else if (before.startsWith(QStringLiteral("remove:")))
            client.removeOutput(before.section(QLatin1Char(':'), 1).toUInt());
        else if (before == QStringLiteral("removeAll"))
            client.removeAllOutputs();
        OutputConfiguration stage = configurationOf(6, OutputRole::stage);
        stage.stageLayout = StageLayout::deck();
        stage.stagePictureLayout = StageLayout::videoMonitor();
        const QList<OutputConfiguration> windows{configurationOf(5), stage, configurationOf(7, OutputRole::broadcast)};
        host->send(WelcomeEvent{version, 4242, true, windows});
        QTRY_VERIFY(client.isWelcomed());
        QList<OutputConfiguration> expected;
        for (const OutputConfiguration& window : windows)
            if (adopted.contains(window.displayID))
                expected.append(window);
        QCOMPARE(adoptions.size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QVERIFY(adoptions.first() == expected);

        // The host goes; the next one's windows are its own, never an earlier run's.
        host.reset();
        QTRY_VERIFY(!client.isAttached());
        auto next = connectTo(client, 1, Greeting::none);
        QVERIFY(next);
        next->send(WelcomeEvent{version, 4243, true, windows});
        QTRY_VERIFY(client.isWelcomed());
        QCOMPARE(adoptions.size(), expected.isEmpty() ? 0 : 1);
    }

    // The live controller over the client, as a restarted program has it:
    // the host's windows become its roles, live, and go back to the host
    // unchanged; the background its recovered session puts back stays with
    // the program, and the earlier run's picture with the host, until the
    // operator's first picture.
    void theLiveControllerTakesOverTheHostsWindows()
    {
        auto displays = std::make_unique<FakeDisplays>();
        displays->list = {{5, QStringLiteral("projector"), QRect(1920, 0, 1920, 1080), nullptr},
                          {6, QStringLiteral("stage"), QRect(3840, 0, 1920, 1080), nullptr}};
        auto client = std::make_shared<OutputHostClient>(std::move(displays));
        LiveController live(LiveOutputs::of(client));
        auto host = connectTo(*client, 1, Greeting::none);
        QVERIFY(host);
        OutputConfiguration audience = configurationOf(5);
        audience.theme.safeAreaInset = 0.04;
        OutputConfiguration stage = configurationOf(6, OutputRole::stage);
        stage.stageLayout = StageLayout::simple();
        host->send(WelcomeEvent{version, 4242, true, {audience, stage}});
        QTRY_VERIFY(client->isWelcomed());
        QCOMPARE(live.activeScreenID(), std::optional<quint32>(5));
        QCOMPARE(live.stageScreenID(), std::optional<quint32>(6));
        QVERIFY(live.hasLiveOutput());
        QVERIFY(live.hasOpenOutputs());
        QVERIFY(client->keepsAdoptedPicture());

        const QUrl clip = QUrl::fromLocalFile(QStringLiteral("/media/배경.mp4"));
        {
            const LiveController::PuttingBack restoring(live);
            live.setBackground(
                MediaItem{clip.toLocalFile(), clip, QStringLiteral("배경.mp4"), MediaCue::Kind::video, 0, {}});
        }
        QCOMPARE(live.backgroundMedia()->url, clip);
        const quint32 serial = client->ping();
        QTRY_VERIFY(!host->all<PingCommand>().isEmpty() && host->all<PingCommand>().last().serial == serial);
        QCOMPARE(host->all<ConfigureCommand>().size(), 2);
        QCOMPARE(host->all<ConfigureCommand>().at(0).configuration, audience);
        QCOMPARE(host->all<ConfigureCommand>().at(1).configuration, stage);
        QVERIFY(host->all<ApplyCommand>().isEmpty());
        QVERIFY(client->keepsAdoptedPicture());

        live.toggleBlack();
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        QVERIFY(host->all<ApplyCommand>().last().state.isBlack);
        QCOMPARE(host->all<ApplyCommand>().last().state.backgroundMedia->url, clip);
        QVERIFY(!client->keepsAdoptedPicture());
    }

    // A recovered session reopens its recorded outputs only once the host
    // has said which windows the earlier run left open: asked before the
    // welcome (a quick restore), it waits, and then finds those windows
    // taken over as they are, so nothing the host shows is reconfigured.
    void theRecordedOutputsWaitForTheHostsWelcome()
    {
        auto displays = std::make_unique<FakeDisplays>();
        displays->list = {{5, QStringLiteral("projector"), QRect(1920, 0, 1920, 1080), nullptr},
                          {6, QStringLiteral("stage"), QRect(3840, 0, 1920, 1080), nullptr}};
        auto client = std::make_shared<OutputHostClient>(std::move(displays));
        LiveController live(LiveOutputs::of(client));
        auto host = connectTo(*client, 1, Greeting::none);
        QVERIFY(host);
        QVERIFY(live.awaitsEarlierOutputs());
        int runs = 0;
        std::optional<quint32> audienceThen;
        std::optional<quint32> stageThen;
        // As the recovered session waits for it before it reopens the recorded outputs.
        QObject::connect(&live, &LiveController::earlierOutputsKnown, &live, [&] {
            ++runs;
            audienceThen = live.activeScreenID();
            stageThen = live.stageScreenID();
            // As the session does: a role already live stays as it is.
            if (!live.activeScreenID())
                live.startAudienceOutput(5);
            if (!live.stageScreenID())
                live.startStageOutput(6);
        });
        QTest::qWait(50);
        QCOMPARE(runs, 0);
        QVERIFY(host->all<ConfigureCommand>().isEmpty());

        OutputConfiguration audience = configurationOf(5);
        audience.theme.safeAreaInset = 0.04;
        OutputConfiguration stage = configurationOf(6, OutputRole::stage);
        stage.stageLayout = StageLayout::simple();
        host->send(WelcomeEvent{version, 4242, true, {audience, stage}});
        QTRY_COMPARE(runs, 1);
        QCOMPARE(audienceThen, std::optional<quint32>(5));
        QCOMPARE(stageThen, std::optional<quint32>(6));
        QVERIFY(!live.awaitsEarlierOutputs());
        const quint32 serial = client->ping();
        QTRY_VERIFY(!host->all<PingCommand>().isEmpty() && host->all<PingCommand>().last().serial == serial);
        QCOMPARE(host->all<ConfigureCommand>().size(), 2);
        QCOMPARE(host->all<ConfigureCommand>().at(0).configuration, audience);
        QCOMPARE(host->all<ConfigureCommand>().at(1).configuration, stage);
        QVERIFY(host->all<ApplyCommand>().isEmpty());

        // A host met again later answers nothing more.
        host.reset();
        QTRY_VERIFY(!client->isAttached());
        QVERIFY(!live.awaitsEarlierOutputs());
        QCOMPARE(runs, 1);
    }

    // A restarted program hands its logo over during its start-up: until
    // then a host an earlier run left keeps that run's logo (sending none
    // would take it off), while a host that served no program yet is told
    // none. A host started later gets the program's own, none included.
    void theHostsLogoStaysUntilTheProgramHandsItsOwnOver_data()
    {
        QTest::addColumn<bool>("hostHasPicture");
        QTest::newRow("host showing an earlier run's picture") << true;
        QTest::newRow("host showing nothing") << false;
    }
    void theHostsLogoStaysUntilTheProgramHandsItsOwnOver()
    {
        QFETCH(bool, hostHasPicture);
        OutputHostClient client;
        client.apply(stateWithCaption(QStringLiteral("배경")), false);
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        host->send(WelcomeEvent{version, 4242, hostHasPicture});
        QTRY_VERIFY(client.isWelcomed());
        QVERIFY(handled(client, *host));
        QVERIFY2(host->all<LogoCommand>() ==
                     (hostHasPicture ? QList<LogoCommand>{} : QList<LogoCommand>{LogoCommand{}}),
                 qPrintable(host->names().join(u' ')));
        host->received.clear();

        const QImage logo = filledPicture(32, 18, Qt::darkYellow);
        client.setLogo(logo);
        QTRY_COMPARE(host->all<LogoCommand>().size(), 1);
        QCOMPARE(host->all<LogoCommand>().first().image, std::optional<QImage>(logo));

        // A host started later: the program's logo, and later its absence, go as they are.
        host.reset();
        QTRY_VERIFY(!client.isAttached());
        auto next = connectTo(client, 2);
        QVERIFY(next);
        QTRY_COMPARE(next->all<LogoCommand>().size(), 1);
        QCOMPARE(next->all<LogoCommand>().first().image, std::optional<QImage>(logo));
        client.setLogo(std::nullopt);
        next.reset();
        QTRY_VERIFY(!client.isAttached());
        auto third = connectTo(client, 2);
        QVERIFY(third);
        QTRY_COMPARE(third->all<LogoCommand>().size(), 1);
        QCOMPARE(third->all<LogoCommand>().first().image, std::optional<QImage>());
    }

    // A killed run may have left the share or broadcast window open or NDI
    // sending: the first host hears what this program has, off included,
    // so that nothing runs while the output menu shows it off. A host
    // started later had none of it: it hears only what is on.
    void theFirstHostsFeedsAreMadeThePrograms_data()
    {
        QTest::addColumn<bool>("programShows");
        QTest::newRow("off in the program") << false;
        QTest::newRow("on in the program") << true;
    }
    void theFirstHostsFeedsAreMadeThePrograms()
    {
        QFETCH(bool, programShows);
        OutputHostClient client;
        if (programShows) {
            client.showShareWindow(SlideTheme::sanctuary());
            client.showBroadcastWindow(redStyle());
            QVERIFY(!client.startNDI(redStyle()));
        }
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        host->send(WelcomeEvent{version, 4242, true});
        QTRY_VERIFY(client.isWelcomed());
        QVERIFY(handled(client, *host));
        QCOMPARE(host->all<ShareWindowCommand>().size(), 1);
        QCOMPARE(host->all<ShareWindowCommand>().first().theme.has_value(), programShows);
        QCOMPARE(host->all<BroadcastWindowCommand>().size(), 1);
        QCOMPARE(host->all<BroadcastWindowCommand>().first().style.has_value(), programShows);
        QCOMPARE(host->all<StartNDICommand>().size(), programShows ? 1 : 0);
        QCOMPARE(host->all<StopNDICommand>().size(), programShows ? 0 : 1);

        host.reset();
        QTRY_VERIFY(!client.isAttached());
        auto next = connectTo(client, 2);
        QVERIFY(next);
        QVERIFY(handled(client, *next));
        QCOMPARE(next->all<ShareWindowCommand>().size(), programShows ? 1 : 0);
        QCOMPARE(next->all<BroadcastWindowCommand>().size(), programShows ? 1 : 0);
        QCOMPARE(next->all<StopNDICommand>().size(), 0);
    }

    // While the host serves another program, nothing this one configured is
    // shown: its outputs answer closed (the output bar shows no live output)
    // and the roles hear of it; once the host takes this program, they are
    // open again.
    void aHostThatServesAnotherProgramShowsNoneOfThisOnesOutputs()
    {
        auto displays = std::make_unique<FakeDisplays>();
        displays->list = {{5, QStringLiteral("projector"), QRect(1920, 0, 1920, 1080), nullptr}};
        OutputHostClient client(std::move(displays));
        int screenChanges = 0;
        client.onScreensChanged = [&screenChanges] { ++screenChanges; };
        OutputConfiguration audience = configurationOf(5);
        audience.isEnabled = true;
        client.configure(audience);
        QVERIFY(client.hasOpenOutputs());
        const int before = screenChanges;

        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        host->peer->write(encode(RefusedEvent{31337}));
        host->peer->disconnectFromServer();
        QTRY_VERIFY(!client.isAttached());
        QVERIFY(!client.hasOpenOutputs());
        QCOMPARE(screenChanges, before + 1);

        auto next = connectTo(client, 1, Greeting::none);
        QVERIFY(next);
        QVERIFY(!client.hasOpenOutputs());
        next->send(WelcomeEvent{version, 4243, false});
        QTRY_VERIFY(client.isWelcomed());
        QVERIFY(client.hasOpenOutputs());
        QCOMPARE(screenChanges, before + 2);
        QTRY_VERIFY(!next->all<ConfigureCommand>().isEmpty());
        QCOMPARE(next->all<ConfigureCommand>().last().configuration, audience);
    }

    // A restarted program finds its recovered slide on the projector, with
    // the logo over it or not: the slide is on air for the program as well,
    // whichever comes first, the host's welcome or the song, so the next
    // slide follows it and the logo key acts on the logo, and nothing is sent
    // until the operator acts. A host that kept nothing leaves the slide
    // staged, as a recovered slide always was.
    void aRecoveredSlideIsOnAirWhereTheHostStillShowsIt_data()
    {
        QTest::addColumn<bool>("hostHasPicture");
        QTest::addColumn<bool>("welcomeFirst");
        QTest::addColumn<bool>("showsLogo");
        QTest::addColumn<bool>("previewProgram");
        QTest::newRow("welcome, then the slide") << true << true << false << false;
        QTest::newRow("slide, then the welcome") << true << false << false << false;
        QTest::newRow("with the logo") << true << false << true << false;
        QTest::newRow("preview and program") << true << true << true << true;
        QTest::newRow("host showing nothing") << false << true << true << false;
    }
    void aRecoveredSlideIsOnAirWhereTheHostStillShowsIt()
    {
        QFETCH(bool, hostHasPicture);
        QFETCH(bool, welcomeFirst);
        QFETCH(bool, showsLogo);
        QFETCH(bool, previewProgram);
        auto displays = std::make_unique<FakeDisplays>();
        displays->list = {{5, QStringLiteral("projector"), QRect(1920, 0, 1920, 1080), nullptr}};
        auto client = std::make_shared<OutputHostClient>(std::move(displays));
        LiveController live(LiveOutputs::of(client));
        live.setOutputMode(previewProgram ? LiveController::OutputMode::previewProgram
                                          : LiveController::OutputMode::direct);
        QList<SlidePtr> slides;
        for (int index = 0; index < 3; ++index) {
            const QString text = QStringLiteral("가사 %1").arg(index);
            slides.append(test::slideWith(
                {SlideElement(test::textBox({StyledRun{text, test::textStyle(QStringLiteral("Noto Sans CJK KR"))}},
                                            RVRect3D{100, 100, 0, 1000, 400}, text))},
                RVColor::black, std::nullopt, QStringLiteral("s%1").arg(index)));
        }
        auto item = std::make_shared<LibraryItem>(LibraryItemInfo{
            QStringLiteral("song"), QUrl::fromLocalFile(QStringLiteral("/songs/곡.vesperon")), QStringLiteral("곡")});
        item->loaded = test::songWith({test::groupWith(slides)});
        live.open(item);
        QCOMPARE(live.openSlides().size(), 3);

        auto host = connectTo(*client, 1, Greeting::none);
        QVERIFY(host);
        OutputConfiguration audience = configurationOf(5);
        audience.isEnabled = true;
        const auto welcome = [&] {
            host->send(WelcomeEvent{version, 4242, hostHasPicture, {audience}});
            QTRY_VERIFY(client->isWelcomed());
        };
        if (welcomeFirst)
            welcome();
        live.stageRecoveredSlide(1, showsLogo);
        if (!welcomeFirst)
            welcome();
        QVERIFY(handled(*client, *host));

        if (!hostHasPicture) {
            QVERIFY(!live.liveIndex());
            QCOMPARE(live.previewIndex(), std::optional<int>(1));
            QVERIFY(!live.showsLogo());
            return;
        }
        QCOMPARE(live.liveIndex(), std::optional<int>(1));
        QCOMPARE(live.showsLogo(), showsLogo);
        if (previewProgram)
            QCOMPARE(live.previewIndex(), std::optional<int>(2));
        else
            QVERIFY(live.nextSlide() && live.nextSlide()->uuid == QStringLiteral("s2"));
        QVERIFY(host->all<ApplyCommand>().isEmpty());
        QVERIFY(client->keepsAdoptedPicture());

        // The logo key: the slide stays, the logo goes or comes.
        live.setShowsLogo(!showsLogo);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        const OutputState sent = host->all<ApplyCommand>().last().state;
        QCOMPARE(sent.showsLogo, !showsLogo);
        QVERIFY(sent.slide);
        QCOMPARE(sent.slide->uuid, QStringLiteral("s1"));
    }

    // What the host kept is the mirror's picture while the projector shows
    // it: until the program's own picture goes, or the host goes. Once the
    // program's picture went, a late one is not taken.
    void theKeptPictureStandsForTheProjectorWhileItIsUp_data()
    {
        QTest::addColumn<bool>("hostGoes");
        QTest::newRow("the program's own picture") << false;
        QTest::newRow("the host goes") << true;
    }
    void theKeptPictureStandsForTheProjectorWhileItIsUp()
    {
        QFETCH(bool, hostGoes);
        OutputHostClient client;
        QSignalSpy changed(&client, &OutputHostClient::earlierPictureChanged);
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        QImage kept(640, 360, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::red);
        host->send(WelcomeEvent{version, 4242, true});
        host->send(EarlierPictureEvent{kept});
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(client.earlierPicture(), kept);

        if (hostGoes) {
            host.reset();
        } else {
            client.operatorTakesOver();
            client.apply(stateWithCaption(QStringLiteral("둘")), true);
            QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        }
        QTRY_COMPARE(changed.size(), 2);
        QVERIFY(client.earlierPicture().isNull());
        if (hostGoes)
            return;
        host->send(EarlierPictureEvent{kept});
        QSignalSpy ponged(&client, &OutputHostClient::ponged);
        host->send(PongEvent{client.ping()});
        QTRY_COMPARE(ponged.size(), 1);
        QVERIFY(client.earlierPicture().isNull());
        QCOMPARE(changed.size(), 2);
    }

    void portCallsArriveEncoded_data()
    {
        QTest::addColumn<int>("row");
        const std::vector<PortCall> calls = portCalls();
        for (int row = 0; row < int(calls.size()); ++row)
            QTest::newRow(calls[size_t(row)].name) << row;
    }
    void portCallsArriveEncoded()
    {
        QFETCH(int, row);
        const PortCall call = portCalls()[size_t(row)];
        OutputHostClient client;
        // The greeting and the empty picture: the logo's absence.
        auto host = connectTo(client, 2);
        QVERIFY(host);
        const qsizetype before = host->received.size();
        call.call(client);
        QTRY_COMPARE(host->received.size(), before + 1);
        QCOMPARE(QString::fromLatin1(name(host->received.last())), QString::fromLatin1(name(call.expected)));
        QVERIFY(host->received.last() == call.expected);
    }

    void callsWithoutHostAreKeptForIt()
    {
        OutputHostClient client;
        client.configure(configurationOf(3));
        client.apply(stateWithCaption(QStringLiteral("하나")), true);
        client.pauseMedia();
        QCOMPARE(client.unsentBytes(), qint64(0));
        auto host = connectTo(client, 4);
        QVERIFY(host);
        // Transport actions are not part of the picture: only what makes it up arrives.
        QCOMPARE(host->names(), (QStringList{"hello", "configure", "logo", "apply"}));
        QCOMPARE(host->all<ApplyCommand>().last().state, stateWithCaption(QStringLiteral("하나")));
        QCOMPARE(host->all<ApplyCommand>().last().animated, false);
    }

    void queriesFollowStatus()
    {
        OutputHostClient client;
        auto host = connectTo(client, 2);
        QVERIFY(host);
        QCOMPARE(client.mediaIsMuted(), true);
        QCOMPARE(client.hasPlaybackTarget(), false);

        HostStatus status;
        status.position = OutputTransport::PlaybackPosition{12.5, 60};
        status.isPlaying = true;
        status.hasPlaybackTarget = true;
        status.isMuted = false;
        status.volume = 0.5;
        status.fit = MediaCue::Fit::fill;
        status.hasOpenOutputs = true;
        status.hasAudienceView = true;
        status.screens = {AvailableScreen{11, QStringLiteral("HDMI-1"), QSizeF(1920, 1080)}};
        QSignalSpy changed(&client, &OutputHostClient::statusChanged);
        host->send(StatusEvent{status});
        QTRY_COMPARE(changed.size(), 1);
        QVERIFY(client.mediaPlaybackPosition());
        QCOMPARE(client.mediaPlaybackPosition()->currentSeconds, 12.5);
        QCOMPARE(client.mediaPlaybackPosition()->durationSeconds, 60.0);
        QCOMPARE(client.isMediaPlaying(), true);
        QCOMPARE(client.hasPlaybackTarget(), true);
        QCOMPARE(client.mediaIsMuted(), false);
        QCOMPARE(client.mediaVolume(), 0.5);
        QCOMPARE(client.mediaFit(), MediaCue::Fit::fill);
        QCOMPARE(client.isCapturing(), false);
        QCOMPARE(client.hasOpenOutputs(), true);
        QCOMPARE(client.hasAudienceView(), true);
        QCOMPARE(client.availableScreens(), status.screens);

        // What was just asked is answered before the host reports it.
        client.setMediaMuted(true);
        client.setMediaVolume(0.75);
        client.pauseMedia();
        QCOMPARE(client.mediaIsMuted(), true);
        QCOMPARE(client.mediaVolume(), 0.75);
        QCOMPARE(client.isMediaPlaying(), false);
        // The host's next status stands.
        host->send(StatusEvent{status});
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(client.mediaIsMuted(), false);
    }

    void displaysAreReadInThisProcess()
    {
        auto displays = std::make_unique<FakeDisplays>();
        FakeDisplays* screens = displays.get();
        screens->list = {{1, QStringLiteral("eDP-1"), QRect(0, 0, 1280, 800), nullptr},
                         {2, QStringLiteral("HDMI-1"), QRect(1280, 0, 1920, 1080), nullptr}};
        OutputHostClient client(std::move(displays));
        QStringList log;
        record(client, log);
        QCOMPARE(client.availableScreens(), Displays::available(screens->list));
        QCOMPARE(client.hasOpenOutputs(), false);

        // Open as soon as configured, host or no host; not for a display that
        // is absent or disabled. Each change is announced, so the roles read
        // the answer again.
        client.configure(configurationOf(9));
        QCOMPARE(log, QStringList{QStringLiteral("screensChanged")});
        QCOMPARE(client.hasOpenOutputs(), false);
        OutputConfiguration disabled = configurationOf(2);
        disabled.isEnabled = false;
        client.configure(disabled);
        QCOMPARE(client.hasOpenOutputs(), false);
        client.configure(configurationOf(2));
        QCOMPARE(client.hasOpenOutputs(), true);
        client.removeOutput(2);
        QCOMPARE(client.hasOpenOutputs(), false);
        QCOMPARE(log.count(QStringLiteral("screensChanged")), 4);
        log.clear();

        auto host = connectTo(client, 3);
        QVERIFY(host);
        HostStatus status;
        status.hasOpenOutputs = true;
        status.screens = {AvailableScreen{77, QStringLiteral("elsewhere"), QSizeF(640, 480)}};
        host->send(StatusEvent{status});
        host->send(ScreensChangedEvent{});
        QTRY_VERIFY(client.status().hasOpenOutputs);
        // The host's view of the displays does not override this process's own, nor is it announced twice.
        QCOMPARE(client.hasOpenOutputs(), false);
        QCOMPARE(client.availableScreens(), Displays::available(screens->list));
        QVERIFY(log.isEmpty());
        screens->list.removeLast();
        screens->onChanged();
        QCOMPARE(log, QStringList{QStringLiteral("screensChanged")});
        QCOMPARE(client.availableScreens().size(), 1);
    }

    void callbacksFollowEvents_data()
    {
        QTest::addColumn<int>("row");
        const std::vector<EventCase> cases = eventCases();
        for (int row = 0; row < int(cases.size()); ++row)
            QTest::newRow(cases[size_t(row)].name) << row;
    }
    void callbacksFollowEvents()
    {
        QFETCH(int, row);
        const EventCase event = eventCases()[size_t(row)];
        OutputHostClient client;
        QStringList log;
        record(client, log);
        auto host = connectTo(client, 2);
        QVERIFY(host);
        host->send(event.event);
        QTRY_COMPARE(log, QStringList{event.expected});
    }

    void ndiStartAnswersAtOnceAndLateFailuresArrive()
    {
        OutputHostClient client;
        QStringList log;
        record(client, log);
        auto host = connectTo(client, 2);
        QVERIFY(host);
        QVERIFY(!client.startNDI(redStyle()));
        QVERIFY(!client.startNDI(redStyle()));
        QTRY_COMPARE(host->all<StartNDICommand>().size(), 2);
        const quint64 first = host->all<StartNDICommand>().first().serial;
        const quint64 latest = host->all<StartNDICommand>().last().serial;
        QVERIFY(first != latest);
        // An answer to an overtaken start, and a success, say nothing.
        host->send(NDIStartedEvent{first, NDIError::runtimeMissing()});
        host->send(NDIStartedEvent{latest, std::nullopt});
        // A ping arrives behind everything sent before it.
        client.ping();
        QTRY_VERIFY(!host->all<PingCommand>().isEmpty());
        QTest::qWait(50);
        QVERIFY(log.isEmpty());
        host->send(NDIStartedEvent{latest, NDIError::runtimeMissing()});
        QTRY_COMPARE(log, QStringList{QStringLiteral("ndiFailed ") + NDIError::runtimeMissing().message()});

        // A failed start is not tried again by the next host.
        auto next = connectTo(client, 2);
        QVERIFY(next);
        QTest::qWait(50);
        QVERIFY(next->all<StartNDICommand>().isEmpty());
    }

    void newHostGetsTheWholePicture()
    {
        auto displays = std::make_unique<FakeDisplays>();
        displays->list = {{1, QStringLiteral("eDP-1"), QRect(0, 0, 1280, 800), nullptr}};
        OutputHostClient client(std::move(displays));
        QSignalSpy lost(&client, &OutputHostClient::connectionLost);
        auto host = connectTo(client, 2);
        QVERIFY(host);
        SlideTheme theme = SlideTheme::sanctuary();
        theme.safeAreaInset = 30;
        QImage logo(16, 9, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::blue);
        client.configure(configurationOf(1));
        client.configure(configurationOf(2, OutputRole::stage));
        client.configure(configurationOf(3));
        client.removeOutput(3);
        client.setTheme(theme);
        client.setLogo(logo);
        client.setCrossfadeDuration(0.8);
        client.setBroadcastStyle(redStyle());
        client.showShareWindow(theme);
        client.showBroadcastWindow(redStyle());
        QVERIFY(!client.startNDI(redStyle()));
        client.setWebPage(QUrl(QStringLiteral("https://example.org/")));
        client.setWebPageSnapshotting(true);
        client.setMeasuresPlayback(true);
        client.setAudioOutputDeviceUID(QStringLiteral("hw:2"));
        QObject mirror;
        client.addStillViewer(&mirror, [] { return 480.0; });
        client.apply(stateWithCaption(QStringLiteral("첫째")), true);
        client.seekMedia(3);
        client.setMediaMuted(true);
        client.setMediaVolume(0.3);
        client.setMediaFit(MediaCue::Fit::fill);
        client.apply(stateWithCaption(QStringLiteral("둘째")), true);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 2);

        // The host goes away; the client says so and forgets the connection.
        host.reset();
        QTRY_COMPARE(lost.size(), 1);
        QCOMPARE(lost.first().at(1).toBool(), false);
        QVERIFY(!client.isAttached());

        auto next = connectTo(client, 19);
        QVERIFY(next);
        QTest::qWait(50);
        QCOMPARE(next->names(), (QStringList{"hello", "configure", "configure", "theme", "logo", "crossfade",
                                             "broadcastStyle", "shareWindow", "broadcastWindow", "startNDI", "webPage",
                                             "webPageSnapshotting", "measuresPlayback", "audioDevice",
                                             "stillViewerSizes", "apply", "muted", "volume", "fit"}));
        QCOMPARE(next->all<ConfigureCommand>().at(0).configuration, configurationOf(1));
        QCOMPARE(next->all<ConfigureCommand>().at(1).configuration, configurationOf(2, OutputRole::stage));
        QCOMPARE(next->all<ThemeCommand>().first().theme, theme);
        QCOMPARE(next->all<LogoCommand>().first().image, std::optional<QImage>(logo));
        QCOMPARE(next->all<CrossfadeCommand>().first().seconds, 0.8);
        QCOMPARE(next->all<ShareWindowCommand>().first().theme, std::optional<SlideTheme>(theme));
        QCOMPARE(next->all<BroadcastWindowCommand>().first().style, std::optional<BroadcastStyle>(redStyle()));
        QCOMPARE(next->all<WebPageCommand>().first().url, std::optional<QUrl>(QUrl("https://example.org/")));
        QCOMPARE(next->all<AudioDeviceCommand>().first().uid, std::optional<QString>(QStringLiteral("hw:2")));
        QCOMPARE(next->all<StillViewerSizesCommand>().first().pixelSizes, QList<double>{480.0});
        const ApplyCommand apply = next->all<ApplyCommand>().first();
        QCOMPARE(apply.state, stateWithCaption(QStringLiteral("둘째")));
        QCOMPARE(apply.animated, false);
        QCOMPARE(apply.serial, client.stateSerial());
        QCOMPARE(next->all<MutedCommand>().first().muted, true);
        QCOMPARE(next->all<VolumeCommand>().first().volume, 0.3);
        QCOMPARE(next->all<FitCommand>().first().fit, MediaCue::Fit::fill);
    }

    void whatPlayedInALostHostEndsWithIt()
    {
        OutputHostClient client;
        QStringList log;
        record(client, log);
        auto host = connectTo(client, 2);
        QVERIFY(host);
        client.setMeasuresPlayback(true);
        client.setMediaVolume(0.4);
        HostStatus status;
        status.position = OutputTransport::PlaybackPosition{5, 10};
        status.isPlaying = true;
        status.hasPlaybackTarget = true;
        status.hasAudienceView = true;
        status.isMuted = false;
        status.volume = 0.4;
        host->send(StatusEvent{status});
        QTRY_VERIFY(client.isMediaPlaying());
        const std::optional<CaptureWindowCommand> capture = chooseWindow(client, *host);
        QVERIFY(capture);
        host->send(CaptureStartedEvent{capture->serial, QString()});
        QTRY_VERIFY(client.windowCapture().isCapturing());
        host.reset();
        QTRY_VERIFY(!client.isAttached());
        log.sort();
        QCOMPARE(log, (QStringList{QStringLiteral("captureEnded"), QStringLiteral("reading none")}));
        QTRY_VERIFY(!client.windowCapture().isCapturing());
        QVERIFY(!client.isMediaPlaying());
        QVERIFY(!client.mediaPlaybackPosition());
        QVERIFY(!client.hasPlaybackTarget());
        QVERIFY(!client.isCapturing());
        QVERIFY(!client.hasAudienceView());
        // What the operator set stays, and goes to the next host.
        QCOMPARE(client.mediaIsMuted(), false);
        QCOMPARE(client.mediaVolume(), 0.4);
    }

    void theNextHostGoesOnWhereTheMediumWas_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("onAirLater");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("paused") << false << "" << true;
        QTest::newRow("playing") << true << "" << true;
        QTest::newRow("another clip on air by then") << true << "/other.mp4" << false;
        QTest::newRow("a picture on air by then") << true << "/still.png" << false;
    }
    // The host that played a clip goes (killed, crashed, replaced): the next
    // one is given the picture, then told where the clip had played to, and
    // plays on from there instead of from its first frame.
    void theNextHostGoesOnWhereTheMediumWas()
    {
        QFETCH(bool, playing);
        QFETCH(QString, onAirLater);
        QFETCH(bool, seeks);
        OutputHostClient client;
        // Every command the host read, up to a ping sent after them all.
        const auto namesRead = [&client](FakeHost& host) {
            const quint32 ping = client.ping();
            const bool read = QTest::qWaitFor(
                [&] {
                    const QList<PingCommand> pings = host.all<PingCommand>();
                    return !pings.isEmpty() && pings.last().serial == ping;
                },
                5000);
            return read ? host.names() : QStringList{QStringLiteral("the ping was never read")};
        };
        auto host = connectTo(client, 2);
        QVERIFY(host);
        OutputState state = stateWithCaption(QStringLiteral("가사"));
        state.backgroundMedia = MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/loop.mp4")));
        client.apply(state, true);
        HostStatus status;
        status.position = OutputTransport::PlaybackPosition{5, 20};
        status.isPlaying = playing;
        status.hasPlaybackTarget = true;
        status.hasAudienceView = true;
        host->send(StatusEvent{status});
        QTRY_VERIFY(client.mediaPlaybackPosition());
        host.reset();
        QTRY_VERIFY(!client.isAttached());
        if (!onAirLater.isEmpty()) {
            state.backgroundMedia = MediaCue::background(QUrl::fromLocalFile(onAirLater));
            client.apply(state, false);
        }

        auto next = connectTo(client, seeks ? 4 : 3);
        QVERIFY(next);
        QCOMPARE(namesRead(*next), seeks ? (QStringList{"hello", "logo", "apply", "seek", "ping"})
                                         : (QStringList{"hello", "logo", "apply", "ping"}));
        QCOMPARE(next->all<ApplyCommand>().first().state, state);
        if (!seeks)
            return;
        const double seconds = next->all<SeekCommand>().first().seconds;
        if (playing)
            QVERIFY2(seconds >= 5 && seconds < 20, qPrintable(QString::number(seconds)));
        else
            QCOMPARE(seconds, 5.0);
        // A host gone before it told where the clip was: the next goes on
        // from there all the same; one that told: from where it told.
        for (const double told : {-1.0, 7.0}) {
            if (told > 0) {
                status.position = OutputTransport::PlaybackPosition{told, 20};
                status.isPlaying = false;
                next->send(StatusEvent{status});
                QTRY_VERIFY(client.mediaPlaybackPosition() && client.mediaPlaybackPosition()->currentSeconds == told);
            }
            next.reset();
            QTRY_VERIFY(!client.isAttached());
            next = connectTo(client, 4);
            QVERIFY(next);
            QCOMPARE(namesRead(*next), (QStringList{"hello", "logo", "apply", "seek", "ping"}));
            QCOMPARE(next->all<SeekCommand>().first().seconds, told > 0 ? told : seconds);
        }
        // Another clip on air: it starts from its beginning.
        state.backgroundMedia = MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/next.mp4")));
        client.apply(state, false);
        next.reset();
        QTRY_VERIFY(!client.isAttached());
        next = connectTo(client, 3);
        QVERIFY(next);
        QCOMPARE(namesRead(*next), (QStringList{"hello", "logo", "apply", "ping"}));
    }

    void windowsClosedByTheOperatorStayClosed()
    {
        OutputHostClient client;
        QStringList log;
        record(client, log);
        auto host = connectTo(client, 2);
        QVERIFY(host);
        client.showShareWindow(SlideTheme::sanctuary());
        client.showBroadcastWindow(redStyle());
        client.startNDI(redStyle());
        host->send(ShareWindowClosedEvent{});
        host->send(BroadcastWindowClosedEvent{});
        host->send(NDIFailedEvent{NDIError::senderFailed()});
        QTRY_COMPARE(log.size(), 3);
        auto next = connectTo(client, 2);
        QVERIFY(next);
        QTest::qWait(50);
        QCOMPARE(next->names(), (QStringList{"hello", "logo"}));
    }

    void hidingForgetsWhatTheNextHostWouldShow()
    {
        OutputHostClient client;
        client.showShareWindow(SlideTheme::sanctuary());
        client.hideShareWindow();
        client.showBroadcastWindow(redStyle());
        client.hideBroadcastWindow();
        client.startNDI(redStyle());
        client.stopNDI();
        client.setWebPage(QUrl(QStringLiteral("https://example.org/")));
        client.setWebPage(std::nullopt);
        client.configure(configurationOf(5));
        client.removeAllOutputs();
        auto host = connectTo(client, 2);
        QVERIFY(host);
        QTest::qWait(50);
        QCOMPARE(host->names(), (QStringList{"hello", "logo"}));
    }

    void stalledHostLeavesASmallBacklog()
    {
        OutputHostClient client;
        auto host = connectTo(client, 2);
        QVERIFY(host);
        host->stopReading();
        const QString text(20000, QChar(u'가'));
        constexpr int pictures = 2000;
        qint64 largest = 0;
        for (int i = 0; i < pictures; ++i) {
            client.apply(stateWithCaption(text + QString::number(i)), true);
            if (i == pictures / 2) {
                client.setTheme(SlideTheme::sanctuary());
                client.configure(configurationOf(1));
                client.pauseMedia();
                client.configure(configurationOf(1, OutputRole::stage));
            }
            largest = std::max(largest, client.unsentBytes());
            if (i % 100 == 0)
                QCoreApplication::processEvents();
        }
        // About 120 MB were asked for; what waits is the socket's allowance,
        // the picture the pause acts on, the commands made with it and the last picture.
        const qint64 pictureBytes = encode(ApplyCommand{1, stateWithCaption(text), true}).size();
        QVERIFY2(largest < OutputHostClient::writeAheadBytes + 4 * pictureBytes, qPrintable(QString::number(largest)));
        QCOMPARE(client.queuedCommands(), 6);

        host->resumeReading();
        const OutputState last = stateWithCaption(text + QString::number(pictures - 1));
        QTRY_VERIFY_WITH_TIMEOUT(!host->all<ApplyCommand>().isEmpty() && host->all<ApplyCommand>().last().state == last,
                                 10000);
        QVERIFY(host->all<ApplyCommand>().size() < pictures / 4);
        // The last of each superseded kind arrives, in the order it was made;
        // the pause comes after the picture it acted on, before the next.
        const QStringList names = host->names();
        QCOMPARE(names.mid(names.size() - 6),
                 (QStringList{"apply", "theme", "configure", "transport", "configure", "apply"}));
        const QList<ApplyCommand> applies = host->all<ApplyCommand>();
        QCOMPARE(applies.at(applies.size() - 2).state, stateWithCaption(text + QString::number(pictures / 2)));
        QCOMPARE(host->all<ConfigureCommand>().first().configuration, configurationOf(1));
        QCOMPARE(host->all<ConfigureCommand>().last().configuration, configurationOf(1, OutputRole::stage));
        QCOMPARE(host->all<TransportCommand>().size(), 1);
        QVERIFY(names.lastIndexOf(QStringLiteral("theme")) < names.lastIndexOf(QStringLiteral("apply")));
        QCOMPARE(client.unsentBytes(), qint64(0));
    }

    // The operator put a picture with a looping background on air, paused
    // it, and moved on, while the host was busy: the host must pause that
    // medium before it takes the next picture, not the next picture's.
    void aSlowHostGetsThePauseBetweenItsPictures()
    {
        OutputHostClient client;
        auto host = connectTo(client, 2);
        QVERIFY(host);
        host->stopReading();
        // A large logo ahead fills the socket: what follows waits in the client.
        client.setLogo(filledPicture(1024, 1024, Qt::darkGreen));
        OutputState first = stateWithCaption(QStringLiteral("A"));
        first.backgroundMedia = MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/m/물결.webm")));
        OutputState second = stateWithCaption(QStringLiteral("B"));
        client.apply(first, true);
        client.pauseMedia();
        client.apply(second, true);
        QCOMPARE(client.queuedCommands(), 3);

        host->resumeReading();
        const quint32 serial = client.ping();
        QTRY_VERIFY_WITH_TIMEOUT(!host->all<PingCommand>().isEmpty(), 10000);
        QCOMPARE(host->all<PingCommand>().last().serial, serial);
        QCOMPARE(host->names().mid(host->names().indexOf(QStringLiteral("logo"), 2) + 1),
                 (QStringList{"apply", "transport", "apply", "ping"}));
        const QList<ApplyCommand> applies = host->all<ApplyCommand>();
        QCOMPARE(applies.at(0).state, first);
        QCOMPARE(applies.at(1).state, second);
        QCOMPARE(host->all<TransportCommand>().first().action, TransportCommand::Action::pause);
    }

    // Commands beyond the queue's bound are dropped, a display removal among
    // them: once the host reads again, it is brought to the program's windows
    // and picture, and what it has as the program has it is not sent again.
    void anOverflowBringsTheHostToTheProgramsWindowsAndPicture()
    {
        OutputHostClient client;
        auto host = connectTo(client, 2);
        QVERIFY(host);
        client.configure(configurationOf(1));
        client.configure(configurationOf(2));
        client.apply(stateWithCaption(QStringLiteral("A")), false);
        const quint32 before = client.ping();
        QTRY_VERIFY(!host->all<PingCommand>().isEmpty() && host->all<PingCommand>().last().serial == before);
        const qsizetype seen = host->received.size();

        host->stopReading();
        client.setLogo(filledPicture(1024, 1024, Qt::darkGreen));
        client.removeOutput(2);
        // One logo of this size is beyond the bound.
        const QImage large = filledPicture(3072, 3072, Qt::darkBlue);
        QVERIFY(encode(LogoCommand{large}).size() > OutputHostClient::maxQueuedBytes);
        client.setLogo(large);
        QCOMPARE(client.queuedCommands(), 0);
        // Made while the host still does not read: part of what it is brought to.
        client.apply(stateWithCaption(QStringLiteral("B")), true);
        const quint32 after = client.ping();

        host->resumeReading();
        QTRY_VERIFY_WITH_TIMEOUT(host->all<PingCommand>().last().serial == after, 20000);
        const QList<Command> later = host->received.mid(seen);
        QStringList names;
        for (const Command& command : later)
            names.append(QString::fromLatin1(name(command)));
        QCOMPARE(names, (QStringList{"logo", "removeOutput", "logo", "apply", "ping"}));
        QCOMPARE(std::get<RemoveOutputCommand>(later.at(1)).displayID, quint32(2));
        QCOMPARE(std::get<LogoCommand>(later.at(2)).image, std::optional<QImage>(large));
        QCOMPARE(std::get<ApplyCommand>(later.at(3)).state, stateWithCaption(QStringLiteral("B")));
        // The host's windows, from everything it was told, are the program's.
        std::set<quint32> windows;
        for (const Command& command : host->received) {
            if (const auto* configure = std::get_if<ConfigureCommand>(&command))
                windows.insert(configure->configuration.displayID);
            else if (const auto* removal = std::get_if<RemoveOutputCommand>(&command))
                windows.erase(removal->displayID);
        }
        QCOMPARE(windows, (std::set<quint32>{1}));
        QCOMPARE(client.unsentBytes(), qint64(0));
    }

    // A slide as large as a song file may hold is put on air: the host gets
    // it whole, and black, clear and a notice made while it is on air reach
    // the host after it, each in turn.
    void aCrowdedSlideReachesTheHostWholeAndWhatFollowsInOrder()
    {
        OutputHostClient client;
        QStringList refusals;
        client.onPictureRefused = [&refusals](const QString& message) { refusals.append(message); };
        auto host = connectTo(client, 2);
        QVERIFY(host);

        OutputState live;
        live.slide = test::crowdedSlide(60000);
        live.nextSlide = test::crowdedSlide(2, QStringLiteral("after"));
        OutputState black = live;
        black.isBlack = true;
        OutputState clear = live;
        clear.isCleared = true;
        OutputState notice = clear;
        notice.message.text = QStringLiteral("주차장 차량 12가 3456");
        notice.message.isVisible = true;
        const QList<OutputState> sequence{live, black, clear, notice};
        for (qsizetype index = 0; index < sequence.size(); ++index) {
            client.apply(sequence[index], index == 0);
            // Generous: a sanitised build on a loaded machine moves such a slide slowly.
            QTRY_VERIFY_WITH_TIMEOUT(host->all<ApplyCommand>().size() == index + 1, 300000);
        }
        const QList<ApplyCommand> applies = host->all<ApplyCommand>();
        for (qsizetype index = 0; index < sequence.size(); ++index) {
            QVERIFY2(sameState(applies[index].state, sequence[index]), qPrintable(QString::number(index)));
            QCOMPARE(applies[index].serial, quint64(index + 1));
        }
        QVERIFY(applies[0].animated);
        QVERIFY(refusals.isEmpty());
        QVERIFY(client.pictureRefusal().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(client.unsentBytes(), qint64(0), 60000);
    }

    // What cannot cross whole is never dropped without a word: a slide
    // beyond the wire's bound crosses cut, and a picture that cannot cross
    // at all leaves the host as it was; the operator is told either way,
    // every later picture still crosses, and the line goes once one crosses whole.
    void aPictureThatCannotCrossWholeIsToldToTheOperator_data()
    {
        QTest::addColumn<bool>("slideBeyondTheBound");
        QTest::addColumn<QString>("told");
        QTest::newRow("slide beyond the bound") << true << OutputHostClient::slideCutMessage();
        QTest::newRow("caption beyond the bound") << false << OutputHostClient::pictureUnsentMessage();
    }
    void aPictureThatCannotCrossWholeIsToldToTheOperator()
    {
        QFETCH(bool, slideBeyondTheBound);
        QFETCH(QString, told);
        OutputHostClient client;
        QStringList refusals;
        client.onPictureRefused = [&refusals](const QString& message) { refusals.append(message); };
        auto host = connectTo(client, 2);
        QVERIFY(host);

        OutputState wrong;
        if (slideBeyondTheBound) {
            const SlidePtr slide = test::slideWith(
                {SlideElement(test::textBox(
                    {StyledRun{QStringLiteral("큰 슬라이드"), test::textStyle(QStringLiteral("Noto Sans CJK KR"))}}))},
                RVColor::black, std::nullopt, QStringLiteral("huge"));
            // Three bytes a character: beyond the bound in UTF-8.
            slide->notes = QString(maxSlideBytes / 3 + 1024, QChar(u'가'));
            wrong.slide = slide;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("slide huge takes .* beyond")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("slide huge takes .* beyond")));
        } else {
            wrong.liveCaption = QString(maxTextBytes, QChar(u'말'));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not send apply")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not send apply")));
        }
        client.apply(wrong, true);
        QCOMPARE(refusals, QStringList{told});
        QCOMPARE(client.pictureRefusal(), told);
        OutputState black = wrong;
        black.isBlack = true;
        client.apply(black, false);
        const quint32 ping = client.ping();
        QTRY_VERIFY_WITH_TIMEOUT(!host->all<PingCommand>().isEmpty() && host->all<PingCommand>().last().serial == ping,
                                 60000);
        // Said once while it lasts.
        QCOMPARE(refusals, QStringList{told});
        const QList<ApplyCommand> applies = host->all<ApplyCommand>();
        if (slideBeyondTheBound) {
            QCOMPARE(applies.size(), 2);
            for (const ApplyCommand& apply : applies) {
                QCOMPARE(apply.state.slide->uuid, QStringLiteral("huge"));
                QCOMPARE(apply.state.slide->combinedText(), QStringLiteral("큰 슬라이드"));
                QVERIFY(apply.state.slide->notes.isEmpty());
            }
            QVERIFY(!applies[0].state.isBlack);
            QVERIFY(applies[1].state.isBlack);
        } else {
            QVERIFY(applies.isEmpty());
        }

        OutputState whole = stateWithCaption(QStringLiteral("말씀"));
        whole.isBlack = true;
        client.apply(whole, false);
        QCOMPARE(refusals, (QStringList{told, QString()}));
        QVERIFY(client.pictureRefusal().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            !host->all<ApplyCommand>().isEmpty() && host->all<ApplyCommand>().last().state == whole, 60000);
    }

    // A host fell silent over its picture: each later host gets the slides
    // of that picture cut, a step further for each host they cost, the next
    // slide as well (it is drawn ahead), and the operator is told; other
    // slides cross whole.
    void aSlideOnAirWhenAHostFellSilentIsSentCut()
    {
        OutputHostClient client;
        QStringList refusals;
        client.onPictureRefused = [&refusals](const QString& message) { refusals.append(message); };
        auto host = connectTo(client, 2);
        QVERIFY(host);
        const SlidePtr crowded = test::crowdedSlide(3);
        crowded->notes = QStringLiteral("2절 후 간주");
        const SlidePtr next = test::crowdedSlide(2, QStringLiteral("next"), QStringLiteral("다음 가사"));
        OutputState state;
        state.slide = crowded;
        state.nextSlide = next;
        client.apply(state, true);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        QVERIFY(refusals.isEmpty());

        // What each host after a silent one is given: the slide's elements and notes.
        const auto silentThenNext = [&]() -> std::optional<ApplyCommand> {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("slide crowded sent without")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("slide next sent without")));
            client.noteHostFellSilent();
            client.detach();
            host = connectTo(client, 3);
            if (!host || host->all<ApplyCommand>().size() != 1)
                return std::nullopt;
            return host->all<ApplyCommand>().first();
        };
        const std::optional<ApplyCommand> once = silentThenNext();
        QVERIFY(once);
        QCOMPARE(once->state.slide->uuid, crowded->uuid);
        QCOMPARE(once->state.slide->elements.size(), 1);
        QCOMPARE(once->state.slide->combinedText(), crowded->combinedText());
        QCOMPARE(once->state.slide->notes, crowded->notes);
        QCOMPARE(once->state.nextSlide->uuid, next->uuid);
        QCOMPARE(once->state.nextSlide->elements.size(), 1);
        QCOMPARE(refusals, QStringList{OutputHostClient::slideCutMessage()});
        QCOMPARE(client.pictureRefusal(), OutputHostClient::slideCutMessage());

        const std::optional<ApplyCommand> twice = silentThenNext();
        QVERIFY(twice);
        QCOMPARE(twice->state.slide->elements.size(), 1);
        QVERIFY(twice->state.slide->notes.isEmpty());
        // The next slide has no notes to leave out: nothing but its background is left.
        QVERIFY(twice->state.nextSlide->elements.isEmpty());

        const std::optional<ApplyCommand> thrice = silentThenNext();
        QVERIFY(thrice);
        QVERIFY(thrice->state.slide->elements.isEmpty());
        QCOMPARE(thrice->state.slide->backgroundColor, crowded->backgroundColor);
        QCOMPARE(refusals, QStringList{OutputHostClient::slideCutMessage()});

        // Another slide crosses whole, and the notice goes.
        OutputState other;
        other.slide = test::crowdedSlide(2, QStringLiteral("other"), QStringLiteral("다른 가사"));
        client.apply(other, false);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 2);
        QCOMPARE(host->all<ApplyCommand>().last().state.slide->elements.size(), 3);
        QCOMPARE(refusals, (QStringList{OutputHostClient::slideCutMessage(), QString()}));
        QVERIFY(client.pictureRefusal().isEmpty());
    }

    void hostThatBreaksTheProtocolIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("pong never asked for") << encode(PongEvent{99});
        QTest::newRow("second welcome") << encode(WelcomeEvent{version, 1, false}) +
                                               encode(WelcomeEvent{version, 2, false});
        QTest::newRow("other version") << encode(WelcomeEvent{version + 1, 1, false});
        QTest::newRow("unknown message") << QByteArray::fromHex("0000000205ff");
        QTest::newRow("frame beyond bound") << QByteArray::fromHex("7fffffff");
    }
    void hostThatBreaksTheProtocolIsDropped()
    {
        QFETCH(QByteArray, bytes);
        OutputHostClient client;
        QSignalSpy lost(&client, &OutputHostClient::connectionLost);
        auto host = connectTo(client, 1, Greeting::none);
        QVERIFY(host);
        host->peer->write(bytes);
        host->peer->flush();
        QTRY_COMPARE(lost.size(), 1);
        QCOMPARE(lost.first().at(1).toBool(), true);
        QVERIFY(!client.isAttached());
        // Commands made meanwhile are kept for the next host.
        client.setCrossfadeDuration(2);
        auto next = connectTo(client, 3);
        QVERIFY(next);
        QCOMPARE(next->all<CrossfadeCommand>().size(), 1);
    }

    // A host that another program drives turns this one away, before or
    // after a welcome: the connection ends, and nothing is said against the
    // host (no loss that a launcher would answer by replacing it).
    void aRefusalEndsTheConnectionWithoutBlamingTheHost_data()
    {
        QTest::addColumn<bool>("welcomedFirst");
        QTest::newRow("in place of the welcome") << false;
        QTest::newRow("after the welcome") << true;
    }
    void aRefusalEndsTheConnectionWithoutBlamingTheHost()
    {
        QFETCH(bool, welcomedFirst);
        OutputHostClient client;
        QStringList log;
        record(client, log);
        QSignalSpy lost(&client, &OutputHostClient::connectionLost);
        QSignalSpy refused(&client, &OutputHostClient::refused);
        auto host = connectTo(client, welcomedFirst ? 2 : 1, welcomedFirst ? Greeting::welcome : Greeting::none);
        QVERIFY(host);
        client.setMeasuresPlayback(true);
        HostStatus status;
        status.isPlaying = true;
        status.hasPlaybackTarget = true;
        host->send(StatusEvent{status});
        QTRY_VERIFY(client.isMediaPlaying());
        // The other program's pid, then the host closes the connection.
        host->peer->write(encode(RefusedEvent{31337}));
        host->peer->disconnectFromServer();
        QTRY_COMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toLongLong(), qint64(31337));
        QVERIFY(!client.isAttached());
        QVERIFY(!client.isWelcomed());
        // What played there is not this program's to answer for any longer.
        QVERIFY(!client.isMediaPlaying());
        QCOMPARE(log, QStringList{QStringLiteral("reading none")});
        QTest::qWait(50);
        QCOMPARE(lost.size(), 0);

        // What this program shows goes whole to the host it gets next.
        client.setCrossfadeDuration(2);
        auto next = connectTo(client, 3);
        QVERIFY(next);
        QCOMPARE(next->all<CrossfadeCommand>().size(), 1);
        QCOMPARE(refused.size(), 1);
    }

    void stillViewerSizesFollowTheirOwners()
    {
        OutputHostClient client;
        auto host = connectTo(client, 2);
        QVERIFY(host);
        double size = 300;
        auto mirror = std::make_unique<QObject>();
        client.addStillViewer(mirror.get(), [&size] { return size; });
        QTRY_COMPARE(host->all<StillViewerSizesCommand>().size(), 1);
        QCOMPARE(host->all<StillViewerSizesCommand>().last().pixelSizes, QList<double>{300});
        // Read again before a prewarm: a resized mirror is told first, an unchanged one not again.
        size = 450;
        client.prewarm(QUrl::fromLocalFile(QStringLiteral("/m/a.png")));
        client.prewarm(QUrl::fromLocalFile(QStringLiteral("/m/b.png")));
        QTRY_COMPARE(host->all<PrewarmCommand>().size(), 2);
        QCOMPARE(host->all<StillViewerSizesCommand>().size(), 2);
        QCOMPARE(host->all<StillViewerSizesCommand>().last().pixelSizes, QList<double>{450});
        QCOMPARE(host->names().indexOf(QStringLiteral("stillViewerSizes"), 3) + 1,
                 host->names().indexOf(QStringLiteral("prewarm")));
        mirror.reset();
        client.apply(OutputState(), false);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        QCOMPARE(host->all<StillViewerSizesCommand>().last().pixelSizes, QList<double>{});
    }

    // The picker lists the windows in this process; the window chosen is
    // captured in the host, where the outputs show it, and what it captures
    // comes back to the capture card as previews of that capture only.
    void aPickedWindowIsCapturedInTheHostAndPreviewedHere()
    {
        OutputHostClient client;
        QStringList log;
        record(client, log);
        auto host = connectTo(client, 2);
        QVERIFY(host);
        client.setCaptureWindowList([] { return QList<DesktopWindow>{meetingWindow()}; });
        WindowCapture& capture = client.windowCapture();

        // The live controller asks for a window: the picker opens here and the host hears nothing.
        QSignalSpy picking(&capture, &WindowCapture::pickRequested);
        const qsizetype before = host->received.size();
        client.pickCaptureWindow();
        QCOMPARE(picking.size(), 1);
        QCOMPARE(capture.offeredWindows(), QList<DesktopWindow>{meetingWindow()});
        const quint32 serial = client.ping();
        QTRY_VERIFY(!host->all<PingCommand>().isEmpty() && host->all<PingCommand>().last().serial == serial);
        QCOMPARE(host->received.size(), before + 1);

        const std::optional<CaptureWindowCommand> command = chooseWindow(client, *host);
        QVERIFY(command);
        QCOMPARE(command->windowID, meetingWindow().id);
        QCOMPARE(command->pixelSize, meetingWindow().pixelSize);
        // Not on air before the host says the frames flow.
        QVERIFY(!client.isCapturing());
        host->send(CaptureStartedEvent{command->serial + 1, QString()});
        QVERIFY(handled(client, *host));
        QVERIFY(!client.isCapturing());
        host->send(CaptureStartedEvent{command->serial, QString()});
        QTRY_VERIFY(capture.isCapturing());
        QVERIFY(client.isCapturing());
        QVERIFY(!capture.failure());

        QObject card;
        QList<QImage> shown;
        capture.subscribe(&card, [&shown](const QImage& frame) { shown.append(frame); });
        host->send(CapturePreviewEvent{command->serial + 1, filledPicture(64, 36, Qt::red)});
        host->send(CapturePreviewEvent{command->serial, filledPicture(64, 36, Qt::green)});
        QTRY_COMPARE(shown.size(), 2);
        QVERIFY(shown.first().isNull());
        QCOMPARE(shown.last().pixelColor(32, 18), QColor(Qt::green));
        QCOMPARE(capture.latestFrame().size(), QSize(64, 36));

        // "공유 끝내기": the host stops; an end that crosses the stop is not the operator's news.
        capture.stop();
        QTRY_COMPARE(host->all<StopCaptureCommand>().size(), 1);
        QVERIFY(!client.isCapturing());
        host->send(CaptureEndedEvent{});
        QVERIFY(handled(client, *host));
        QVERIFY(log.isEmpty());
        QVERIFY(shown.last().isNull());
        capture.unsubscribe(&card);
    }

    void aCaptureThatCannotStartSaysWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the host cannot capture it")
            << "refused" << QStringLiteral("창을 가져오지 못했습니다: 창이 닫혔습니다");
        QTest::newRow("no host") << "unattached"
                                 << QStringLiteral(
                                        "창을 가져오지 못했습니다: 출력 화면 프로그램에 연결되어 있지 않습니다");
        QTest::newRow("the host goes before it answers")
            << "lost" << QStringLiteral("창을 가져오지 못했습니다: 출력 화면 프로그램과의 연결이 끊겼습니다");
    }
    void aCaptureThatCannotStartSaysWhy()
    {
        QFETCH(QString, how);
        QFETCH(QString, failure);
        OutputHostClient client;
        QStringList log;
        record(client, log);
        std::unique_ptr<FakeHost> host;
        if (how != QLatin1String("unattached")) {
            host = connectTo(client, 2);
            QVERIFY(host);
        }
        WindowCapture& capture = client.windowCapture();
        QSignalSpy finished(&capture, &WindowCapture::startFinished);
        capture.startCapture(meetingWindow());
        if (host) {
            QTRY_COMPARE(host->all<CaptureWindowCommand>().size(), 1);
            if (how == QLatin1String("refused"))
                host->send(CaptureStartedEvent{host->all<CaptureWindowCommand>().last().serial,
                                               QStringLiteral("창이 닫혔습니다")});
            else
                host.reset();
        }
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(capture.failure(), std::optional<QString>(failure));
        QVERIFY(!capture.isCapturing());
        QVERIFY(!client.isCapturing());
        // What never ran never ended, and a start that failed leaves nothing to stop.
        QVERIFY(log.isEmpty());
        if (host) {
            QVERIFY(handled(client, *host));
            QVERIFY(host->all<StopCaptureCommand>().isEmpty());
        }
    }

    // Commands are applied in order: an end that comes before the host
    // answered this side's start belongs to a capture it replaced, and an
    // end without a capture of this side's to an earlier program's.
    void onlyTheEndOfThisSidesCaptureEndsIt_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<bool>("ends");
        QTest::newRow("running") << "running" << true;
        QTest::newRow("still starting") << "starting" << false;
        QTest::newRow("none of this side's") << "none" << false;
    }
    void onlyTheEndOfThisSidesCaptureEndsIt()
    {
        QFETCH(QString, capture);
        QFETCH(bool, ends);
        OutputHostClient client;
        QStringList log;
        record(client, log);
        auto host = connectTo(client, 2);
        QVERIFY(host);
        WindowCapture& windows = client.windowCapture();
        std::optional<CaptureWindowCommand> command;
        if (capture != QLatin1String("none")) {
            command = chooseWindow(client, *host);
            QVERIFY(command);
        }
        if (capture == QLatin1String("running")) {
            host->send(CaptureStartedEvent{command->serial, QString()});
            QTRY_VERIFY(windows.isCapturing());
        }
        host->send(CaptureEndedEvent{});
        QVERIFY(handled(client, *host));
        QCOMPARE(log, ends ? QStringList{QStringLiteral("captureEnded")} : QStringList{});
        if (ends) {
            QTRY_VERIFY(!windows.isCapturing());
            QVERIFY(!client.isCapturing());
            // The card says why the window is no longer shared.
            QCOMPARE(windows.failure(),
                     std::optional<QString>(QStringLiteral("창 공유가 끝났습니다: 공유하던 창이 닫혔습니다")));
            QVERIFY(handled(client, *host));
            QVERIFY(host->all<StopCaptureCommand>().isEmpty());
        } else if (command) {
            host->send(CaptureStartedEvent{command->serial, QString()});
            QTRY_VERIFY(windows.isCapturing());
            QVERIFY(client.isCapturing());
        }
    }

    // A host that stopped reading has its backlog dropped and its state
    // rebuilt; the capture's start is no part of that state, so it stays,
    // as does one made while the host is still behind.
    void aCaptureStartOutlivesADroppedBacklog_data()
    {
        QTest::addColumn<bool>("madeAfterTheDrop");
        QTest::newRow("waiting when the backlog is dropped") << false;
        QTest::newRow("made before the host reads again") << true;
    }
    void aCaptureStartOutlivesADroppedBacklog()
    {
        QFETCH(bool, madeAfterTheDrop);
        OutputHostClient client;
        auto host = connectTo(client, 2);
        QVERIFY(host);
        host->stopReading();
        client.setLogo(filledPicture(1024, 1024, Qt::darkGreen));
        if (!madeAfterTheDrop)
            client.windowCapture().startCapture(meetingWindow());
        const QImage large = filledPicture(3072, 3072, Qt::darkBlue);
        QVERIFY(encode(LogoCommand{large}).size() > OutputHostClient::maxQueuedBytes);
        client.setLogo(large);
        if (madeAfterTheDrop)
            client.windowCapture().startCapture(meetingWindow());
        host->resumeReading();
        QTRY_VERIFY_WITH_TIMEOUT(host->all<CaptureWindowCommand>().size() == 1, 20000);
        host->send(CaptureStartedEvent{host->all<CaptureWindowCommand>().last().serial, QString()});
        QTRY_VERIFY(client.windowCapture().isCapturing());
    }

    // The web page card reads this process's snapshots: the host's reach it,
    // and go when the page goes or the host does.
    void theHostsWebPageSnapshotsReachTheCard()
    {
        OutputHostClient client;
        auto host = connectTo(client, 2);
        QVERIFY(host);
        WebPageSnapshots& snapshots = WebPageSnapshots::shared();
        QSignalSpy changed(&snapshots, &WebPageSnapshots::changed);
        host->send(WebPageSnapshotEvent{filledPicture(72, 41, QColor(255, 128, 0))});
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(snapshots.image().pixelColor(36, 20), QColor(255, 128, 0));
        host->send(WebPageSnapshotEvent{});
        QTRY_COMPARE(changed.size(), 2);
        QVERIFY(snapshots.image().isNull());
        host->send(WebPageSnapshotEvent{filledPicture(72, 41, Qt::blue)});
        QTRY_COMPARE(changed.size(), 3);
        host.reset();
        QTRY_VERIFY(!client.isAttached());
        QTRY_VERIFY(snapshots.image().isNull());
    }
};

QTEST_GUILESS_MAIN(tst_OutputHostClient)

#include "tst_OutputHostClient.moc"
