// The program's side of the output host against a fake host on a real local
// socket: port calls arrive as commands, queries follow the host's status,
// the ports' callbacks follow its events, a new host gets the whole picture,
// and a host that stops reading leaves a small backlog behind.

#include <OutputHost/OutputHostClient.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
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
            received.append(decodeCommand(*frame));
    }

    QLocalServer m_server;
    FrameReader m_reader{maxCommandFrame};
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

OutputState stateWithCaption(const QString& caption)
{
    OutputState state;
    state.liveCaption = caption;
    return state;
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
        {"refresh frame source", [](OutputHostClient& c) { c.refreshFrameSource(); }, RefreshFrameSourceCommand{}},
        {"pause", [](OutputHostClient& c) { c.pauseMedia(); }, TransportCommand{TransportCommand::Action::pause}},
        {"resume", [](OutputHostClient& c) { c.resumeMedia(); }, TransportCommand{TransportCommand::Action::resume}},
        {"restart", [](OutputHostClient& c) { c.restartMedia(); }, TransportCommand{TransportCommand::Action::restart}},
        {"seek", [](OutputHostClient& c) { c.seekMedia(42.5); }, SeekCommand{42.5}},
        {"mute", [](OutputHostClient& c) { c.setMediaMuted(true); }, MutedCommand{true}},
        {"volume", [](OutputHostClient& c) { c.setMediaVolume(0.25); }, VolumeCommand{0.25}},
        {"fit", [](OutputHostClient& c) { c.setMediaFit(MediaCue::Fit::fill); }, FitCommand{MediaCue::Fit::fill}},
        {"pick capture", [](OutputHostClient& c) { c.pickCaptureWindow(); }, PickCaptureWindowCommand{}},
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
        {"capture ended", CaptureEndedEvent{}, QStringLiteral("captureEnded")},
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
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void greetsFirstThenAwaitsWelcome()
    {
        OutputHostClient client;
        QSignalSpy welcomed(&client, &OutputHostClient::welcomed);
        auto host = connectTo(client, 2, Greeting::none);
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
    // killed one's picture: with nothing on air yet, it leaves that picture
    // up until it has something to show; a host without a picture, or a
    // program with one, takes the program's picture at the welcome.
    void aRestartedProgramKeepsTheHostsPictureUntilItShowsOne_data()
    {
        QTest::addColumn<bool>("hostHasPicture");
        QTest::addColumn<QString>("programCaption");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("host showing, program empty") << true << QString() << true;
        QTest::newRow("host empty, program empty") << false << QString() << false;
        QTest::newRow("host showing, program on air") << true << QStringLiteral("하나") << false;
    }
    void aRestartedProgramKeepsTheHostsPictureUntilItShowsOne()
    {
        QFETCH(bool, hostHasPicture);
        QFETCH(QString, programCaption);
        QFETCH(bool, keeps);
        OutputHostClient client;
        client.apply(stateWithCaption(programCaption), false);
        auto host = connectTo(client, 2, Greeting::none);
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
        // Start-up pushes of an empty picture leave the host's alone ...
        client.apply(stateWithCaption(QString()), true);
        const quint32 serial = client.ping();
        QTRY_VERIFY(host->all<PingCommand>().size() == 2 && host->all<PingCommand>().last().serial == serial);
        QVERIFY(host->all<ApplyCommand>().isEmpty());
        // ... and the first picture with something on air replaces it, as the operator sent it.
        client.apply(stateWithCaption(QStringLiteral("둘")), true);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        QCOMPARE(host->all<ApplyCommand>().last().state, stateWithCaption(QStringLiteral("둘")));
        QCOMPARE(host->all<ApplyCommand>().last().animated, true);
        QVERIFY(!client.keepsAdoptedPicture());
        // From then on every picture goes, empty ones too.
        client.apply(stateWithCaption(QString()), true);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 2);
    }

    // The operator's clear (clear text or clear all) is a picture of its
    // own: the earlier run's picture must not outlive it on the projector.
    void aClearByTheOperatorTakesDownTheAdoptedPicture()
    {
        OutputHostClient client;
        auto host = connectTo(client, 2, Greeting::none);
        QVERIFY(host);
        host->send(WelcomeEvent{version, 4242, true});
        QTRY_VERIFY(client.isWelcomed());
        QVERIFY(client.keepsAdoptedPicture());
        OutputState cleared;
        cleared.isCleared = true;
        QVERIFY(OutputHostClient::showsNothing(cleared));
        client.apply(cleared, true);
        QTRY_COMPARE(host->all<ApplyCommand>().size(), 1);
        QCOMPARE(host->all<ApplyCommand>().last().state, cleared);
        QVERIFY(!client.keepsAdoptedPicture());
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
        auto host = connectTo(client, 2, Greeting::none);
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
        status.isCapturing = true;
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
        QCOMPARE(client.isCapturing(), true);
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
        status.isCapturing = true;
        status.hasAudienceView = true;
        status.isMuted = false;
        status.volume = 0.4;
        host->send(StatusEvent{status});
        QTRY_VERIFY(client.isMediaPlaying());
        host.reset();
        QTRY_VERIFY(!client.isAttached());
        QCOMPARE(log, (QStringList{QStringLiteral("reading none"), QStringLiteral("captureEnded")}));
        QVERIFY(!client.isMediaPlaying());
        QVERIFY(!client.mediaPlaybackPosition());
        QVERIFY(!client.hasPlaybackTarget());
        QVERIFY(!client.isCapturing());
        QVERIFY(!client.hasAudienceView());
        // What the operator set stays, and goes to the next host.
        QCOMPARE(client.mediaIsMuted(), false);
        QCOMPARE(client.mediaVolume(), 0.4);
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
        // About 120 MB were asked for; what waits is the socket's allowance and one picture of each kind.
        const qint64 pictureBytes = encode(ApplyCommand{1, stateWithCaption(text), true}).size();
        QVERIFY2(largest < OutputHostClient::writeAheadBytes + 4 * pictureBytes, qPrintable(QString::number(largest)));
        QVERIFY(client.queuedCommands() <= 4);

        host->resumeReading();
        const OutputState last = stateWithCaption(text + QString::number(pictures - 1));
        QTRY_VERIFY_WITH_TIMEOUT(!host->all<ApplyCommand>().isEmpty() && host->all<ApplyCommand>().last().state == last,
                                 10000);
        QVERIFY(host->all<ApplyCommand>().size() < pictures / 4);
        // The last of each superseded kind arrives, in the order it was made.
        const QStringList names = host->names();
        QCOMPARE(host->all<ConfigureCommand>().last().configuration, configurationOf(1, OutputRole::stage));
        QCOMPARE(host->all<TransportCommand>().size(), 1);
        QVERIFY(names.lastIndexOf(QStringLiteral("theme")) < names.lastIndexOf(QStringLiteral("apply")));
        QCOMPARE(client.unsentBytes(), qint64(0));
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
        auto host = connectTo(client, 2, Greeting::none);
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
};

QTEST_GUILESS_MAIN(tst_OutputHostClient)

#include "tst_OutputHostClient.moc"
