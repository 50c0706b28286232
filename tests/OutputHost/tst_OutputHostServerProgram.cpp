// The real vesperon-output in test mode, offscreen with an operator screen, a
// projector and a side screen: a crossfade between two slides is stepped
// through frame by frame and judged from the projector window's composed
// picture; a host that stopped reading is brought to the program's windows
// and picture; a host without room for its frame ring goes on drawing; a
// host whose slide never finishes drawing falls silent, and still ends at
// once when told to.
#include "ControllerSocket.h"

#include <OutputHost/OutputHostClient.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>

#include <Support/SongFixtures.h>
#include <Support/TestClips.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;
using vesperon::test::Controller;

namespace {

// A slide covered by one rectangle of a colour.
SlidePtr filledSlide(const QString& uuid, const RVColor& color)
{
    return test::slideWith({SlideElement(std::make_shared<Shape>(uuid + QStringLiteral("-shape"),
                                                                 RVRect3D{0, 0, 0, 1920, 1080}, color, 1.0))},
                           RVColor::black, std::nullopt, uuid);
}

QColor middleOf(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool isNear(const QColor& actual, const QColor& expected, int tolerance = 24)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// A host left running by a failed check goes with the test.
void stopHost(QProcess& host)
{
    if (host.state() == QProcess::NotRunning)
        return;
    host.kill();
    host.waitForFinished();
}

// A slide whose picture is a named pipe that nobody writes to: drawing it
// waits on the file for as long as that lasts.
SlidePtr stalledSlide(const QString& pipe, const QString& uuid)
{
    return test::slideWith(
        {SlideElement(std::make_shared<Picture>(uuid + QStringLiteral("-picture"), RVRect3D{0, 0, 0, 1920, 1080},
                                                QUrl::fromLocalFile(pipe), MediaCue::Fit::fill, 1))},
        RVColor::black, std::nullopt, uuid);
}

QString describe(const QColor& color)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

} // namespace

class TestOutputHostServerProgram : public QObject {
    Q_OBJECT

private slots:
    void steppedCrossfadeIsGrabbedFromTheComposedPicture();
    void secondHostLeavesTheFirstAlone();
    void terminationEndsTheHostAsQuitDoes();
    void aHostThatStoppedReadingIsBroughtToTheProgramsWindows();
    void aFullFrameMemoryLeavesTheHostDrawing();
    void aHostStuckDrawingFallsSilent_data();
    void aHostStuckDrawingFallsSilent();

private:
    // Starts the host on its own socket and screens; empty on failure.
    // `wrapper`: a command line the host is started through, its program and
    // arguments appended.
    bool startHost(QProcess& host, const QTemporaryDir& dir, const QStringList& arguments = {"--stepped-clock"},
                   const QStringList& wrapper = {});
};

bool TestOutputHostServerProgram::startHost(QProcess& host, const QTemporaryDir& dir, const QStringList& arguments,
                                            const QStringList& wrapper)
{
    QFile screens(dir.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly))
        return false;
    screens.write(R"({"screens":[
        {"name":"operator","x":0,"y":0,"width":640,"height":360,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
        {"name":"projector","x":640,"y":0,"width":640,"height":360,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
        {"name":"side","x":1280,"y":0,"width":640,"height":360,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    screens.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens.fileName());
    environment.insert(QStringLiteral("VESPERON_OUTPUT_HOST_SOCKET"), dir.filePath(QStringLiteral("output-host")));
    // The host's log goes to the test's folder.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    if (wrapper.isEmpty())
        host.start(QStringLiteral(VESPERON_OUTPUT_PROGRAM), arguments);
    else
        host.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(VESPERON_OUTPUT_PROGRAM)} + arguments);
    return host.waitForStarted() &&
           QTest::qWaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("output-host"))); }, 20000);
}

// The projector among the displays the host reports.
static std::optional<quint32> projectorOf(const StatusEvent& status)
{
    for (const AvailableScreen& screen : status.status.screens)
        if (screen.name.contains(QStringLiteral("projector")))
            return screen.id;
    return std::nullopt;
}

void TestOutputHostServerProgram::steppedCrossfadeIsGrabbedFromTheComposedPicture()
{
    QTemporaryDir dir;
    QProcess host;
    const auto stop = qScopeGuard([&] { stopHost(host); });
    QVERIFY(startHost(host, dir));
    Controller controller(dir.filePath(QStringLiteral("output-host")));
    const std::optional<WelcomeEvent> welcome = controller.greet();
    QVERIFY(welcome);
    QVERIFY(!welcome->hasPicture);
    QCOMPARE(welcome->hostPid, host.processId());

    // The displays, as the host sees them.
    const std::optional<StatusEvent> status = controller.waitFor<StatusEvent>();
    QVERIFY(status);
    const std::optional<quint32> projector = projectorOf(*status);
    QVERIFY2(projector, "no projector among the host's screens");

    OutputConfiguration audience;
    audience.displayID = *projector;
    controller.send(CrossfadeCommand{1.0});
    controller.send(ConfigureCommand{audience});
    OutputState red;
    red.slide = filledSlide(QStringLiteral("A"), RVColor{1, 0, 0, 1});
    controller.send(ApplyCommand{1, red, false});
    QVERIFY(controller.waitFor<PresentedEvent>([](const PresentedEvent& e) { return e.serial == 1; }, 20000));

    const auto grab = [&](quint64 serial) { return controller.grab(serial, *projector).value_or(QImage()); };
    const QImage before = grab(10);
    QCOMPARE(before.size(), QSize(640, 360));
    QVERIFY2(isNear(middleOf(before), Qt::red), qPrintable(describe(middleOf(before))));

    OutputState blue = red;
    blue.slide = filledSlide(QStringLiteral("B"), RVColor{0, 0, 1, 1});
    controller.send(ApplyCommand{2, blue, true});
    QVERIFY(controller.waitFor<PresentedEvent>([](const PresentedEvent& e) { return e.serial == 2; }, 20000));

    // The clock stands still until it is stepped: the fade has not moved.
    QTest::qWait(300);
    const QImage start = grab(11);
    QVERIFY2(isNear(middleOf(start), Qt::red), qPrintable(describe(middleOf(start))));

    // Half way through the second: both slides show, neither whole.
    controller.send(StepCommand{500});
    const QImage middle = grab(12);
    const QColor mixed = middleOf(middle);
    QVERIFY2(mixed.red() > 40 && mixed.red() < 215 && mixed.blue() > 40 && mixed.blue() < 215,
             qPrintable(describe(mixed)));

    // Past its end: the new slide alone.
    controller.send(StepCommand{600});
    const QImage end = grab(13);
    QVERIFY2(isNear(middleOf(end), Qt::blue), qPrintable(describe(middleOf(end))));

    controller.send(QuitCommand{});
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
}

void TestOutputHostServerProgram::secondHostLeavesTheFirstAlone()
{
    QTemporaryDir dir;
    QProcess first;
    QProcess second;
    const auto stop = qScopeGuard([&] {
        stopHost(first);
        stopHost(second);
    });
    QVERIFY(startHost(first, dir, {}));
    QVERIFY(startHost(second, dir, {}));
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 3);

    // The first still serves, and refuses what only test mode accepts.
    Controller controller(dir.filePath(QStringLiteral("output-host")));
    QVERIFY(controller.greet());
    controller.send(StepCommand{16});
    QVERIFY(controller.waitForDisconnected());
    Controller next(dir.filePath(QStringLiteral("output-host")));
    QVERIFY(next.greet());
    next.send(QuitCommand{});
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);

    QProcess wrong;
    wrong.start(QStringLiteral(VESPERON_OUTPUT_PROGRAM), {QStringLiteral("--no-such-option")});
    QVERIFY(wrong.waitForFinished(30000));
    QCOMPARE(wrong.exitCode(), 2);
}

void TestOutputHostServerProgram::terminationEndsTheHostAsQuitDoes()
{
    // Logging out or shutting down sends SIGTERM: the host closes its
    // outputs and leaves neither its frame object nor its socket behind.
    QTemporaryDir dir;
    QProcess host;
    const auto stop = qScopeGuard([&] { stopHost(host); });
    QVERIFY(startHost(host, dir, {}));
    const QString socket = dir.filePath(QStringLiteral("output-host"));
    Controller controller(socket);
    QVERIFY(controller.greet());
    const std::optional<SharedFramesEvent> frames = controller.waitFor<SharedFramesEvent>();
    QVERIFY(frames);
    QVERIFY(!frames->name.isEmpty());
    const QString frameObject = QStringLiteral("/dev/shm") + frames->name;
    QVERIFY2(QFile::exists(frameObject), qPrintable(frameObject));

    QCOMPARE(::kill(pid_t(host.processId()), SIGTERM), 0);
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QVERIFY(controller.waitForDisconnected());
    QVERIFY(!QFile::exists(frameObject));
    QVERIFY(!QFile::exists(socket));
}

namespace {

QImage filledPicture(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The screen of that name among those the host reports; none until it has.
std::optional<quint32> screenNamed(const OutputHostClient& client, const QString& name)
{
    for (const AvailableScreen& screen : client.availableScreens())
        if (screen.name.contains(name))
            return screen.id;
    return std::nullopt;
}

// The display's composed picture from the host; a null image when it has no window.
std::optional<QImage> grabbed(OutputHostClient& client, quint32 displayID)
{
    QSignalSpy answers(&client, &OutputHostClient::grabbed);
    const quint64 serial = client.grab(displayID);
    if (!QTest::qWaitFor(
            [&] {
                return std::any_of(answers.begin(), answers.end(), [serial](const QList<QVariant>& answer) {
                    return answer.at(0).toULongLong() == serial;
                });
            },
            30000))
        return std::nullopt;
    for (const QList<QVariant>& answer : answers)
        if (answer.at(0).toULongLong() == serial)
            return answer.at(1).value<QImage>();
    return std::nullopt;
}

// Whether the display comes to show about that colour in its middle: a
// slide is drawn on a thread of its own after the host has applied it, so
// the picture may follow the pong. `seen` says what it showed last.
bool comesToShow(OutputHostClient& client, quint32 displayID, const QColor& expected, QString& seen)
{
    return QTest::qWaitFor(
        [&] {
            const std::optional<QImage> image = grabbed(client, displayID);
            if (!image || image->isNull()) {
                seen = QStringLiteral("no picture");
                return false;
            }
            seen = describe(middleOf(*image));
            return isNear(middleOf(*image), expected);
        },
        30000);
}

bool waitForPong(OutputHostClient& client, int timeoutMs)
{
    QSignalSpy pongs(&client, &OutputHostClient::ponged);
    const quint32 serial = client.ping();
    return QTest::qWaitFor(
        [&] {
            return std::any_of(pongs.begin(), pongs.end(),
                               [serial](const QList<QVariant>& pong) { return pong.at(0).toUInt() == serial; });
        },
        timeoutMs);
}

} // namespace

// The host stops reading (its main thread held, here by SIGSTOP) while the
// program removes a display and sets a logo too large to wait in its queue:
// the queue is dropped, the removal with it. Once the host reads again it
// has exactly the program's windows and its latest picture.
void TestOutputHostServerProgram::aHostThatStoppedReadingIsBroughtToTheProgramsWindows()
{
    QTemporaryDir dir;
    QProcess host;
    const auto stop = qScopeGuard([&] {
        if (host.state() != QProcess::NotRunning)
            ::kill(pid_t(host.processId()), SIGCONT);
        stopHost(host);
    });
    QVERIFY(startHost(host, dir));
    OutputHostClient client;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(dir.filePath(QStringLiteral("output-host")));
    QVERIFY(socket->waitForConnected(30000));
    client.attach(std::move(socket));
    QTRY_VERIFY_WITH_TIMEOUT(client.isWelcomed() && screenNamed(client, QStringLiteral("side")), 20000);
    const quint32 projector = *screenNamed(client, QStringLiteral("projector"));
    const quint32 side = *screenNamed(client, QStringLiteral("side"));

    client.setCrossfadeDuration(0);
    for (const quint32 display : {projector, side}) {
        OutputConfiguration audience;
        audience.displayID = display;
        client.configure(audience);
    }
    OutputState red;
    red.slide = filledSlide(QStringLiteral("A"), RVColor{1, 0, 0, 1});
    client.apply(red, false);
    QVERIFY(waitForPong(client, 20000));
    QString seen;
    QVERIFY2(comesToShow(client, side, Qt::red, seen), qPrintable(seen));

    QCOMPARE(::kill(pid_t(host.processId()), SIGSTOP), 0);
    // A logo fills the socket, so what follows waits in the program's queue.
    client.setLogo(filledPicture(1024, 1024, Qt::darkGreen));
    client.removeOutput(side);
    client.setLogo(filledPicture(3072, 3072, Qt::darkBlue));
    QCOMPARE(client.queuedCommands(), 0);
    OutputState blue = red;
    blue.slide = filledSlide(QStringLiteral("B"), RVColor{0, 0, 1, 1});
    client.apply(blue, false);
    QCOMPARE(::kill(pid_t(host.processId()), SIGCONT), 0);

    QVERIFY(waitForPong(client, 60000));
    const std::optional<QImage> sideAfter = grabbed(client, side);
    QVERIFY(sideAfter);
    QVERIFY2(sideAfter->isNull(), "the side display's window is still open");
    QVERIFY2(comesToShow(client, projector, Qt::blue, seen), qPrintable(seen));
    QTRY_VERIFY_WITH_TIMEOUT(client.status().hasOpenOutputs, 30000);

    client.sendQuit();
    QVERIFY(client.flush(30000));
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitCode(), 0);
}

// A /dev/shm with 64 KiB free: the host cannot have the memory of its frame
// ring, says so once, and plays the clip on the projector without mirror
// frames, where it used to die of SIGBUS at the first frame.
void TestOutputHostServerProgram::aFullFrameMemoryLeavesTheHostDrawing()
{
    if (!test::clipMakerAvailable())
        QSKIP("gst-launch-1.0 is missing");
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                            QStringLiteral("private"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("no mount namespace for the host here (unshare needs root or user namespaces)");
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("bars.webm"));
    QVERIFY(test::makeVideoClip(clip, 90));

    QProcess host;
    const auto stop = qScopeGuard([&] { stopHost(host); });
    // Without a sound server here, GStreamer's automatic sink would try
    // JACK (itself, or through OpenAL), whose client library keeps files of
    // its own in /dev/shm and dies there alike: the host is kept to the
    // sinks a service machine's sound server gives.
    const QStringList smallShm{
        QStringLiteral("unshare"),
        QStringLiteral("--mount"),
        QStringLiteral("--propagation"),
        QStringLiteral("private"),
        QStringLiteral("sh"),
        QStringLiteral("-c"),
        QStringLiteral("mount -t tmpfs -o size=64k vesperon-test /dev/shm && "
                       "GST_PLUGIN_FEATURE_RANK=jackaudiosink:NONE,openalsink:NONE exec \"$0\" \"$@\"")};
    QVERIFY(startHost(host, dir, {QStringLiteral("--stepped-clock")}, smallShm));
    Controller controller(dir.filePath(QStringLiteral("output-host")));
    QVERIFY(controller.greet());
    const std::optional<SharedFramesEvent> frames = controller.waitFor<SharedFramesEvent>();
    QVERIFY(frames);
    QVERIFY2(frames->name.isEmpty(), qPrintable(frames->name));
    const std::optional<StatusEvent> status = controller.waitFor<StatusEvent>();
    QVERIFY(status);
    const std::optional<quint32> projector = projectorOf(*status);
    QVERIFY(projector);

    OutputConfiguration audience;
    audience.displayID = *projector;
    controller.send(CrossfadeCommand{0});
    controller.send(ConfigureCommand{audience});
    OutputState state;
    state.backgroundMedia = MediaCue::background(QUrl::fromLocalFile(clip));
    controller.send(ApplyCommand{1, state, false});
    // The clip plays on: well past its first frames, the host still answers.
    const std::optional<StatusEvent> playing = controller.waitFor<StatusEvent>(
        [](const StatusEvent& e) {
            return e.status.isPlaying && e.status.position && e.status.position->currentSeconds > 1.0;
        },
        60000);
    // A host killed by a signal (SIGBUS at a missing page) ends as a crash.
    QCOMPARE(host.state(), QProcess::Running);
    QVERIFY2(playing, "the clip never played past its first second");
    // What the projector shows is the clip's colour bars, not black.
    quint64 serial = 10;
    const bool drawn = QTest::qWaitFor(
        [&] {
            const std::optional<QImage> grab = controller.grab(++serial, *projector);
            if (!grab || grab->isNull())
                return false;
            const QColor middle = middleOf(*grab);
            return middle.red() + middle.green() + middle.blue() > 120;
        },
        60000);
    QVERIFY2(drawn, "the projector shows no video");

    controller.send(QuitCommand{});
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QFile log(dir.filePath(QStringLiteral("state/vesperon/output-host/vesperon.log")));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    QCOMPARE(log.readAll().count("cannot reserve"), qsizetype(1));
}

void TestOutputHostServerProgram::aHostStuckDrawingFallsSilent_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("the slide is drawn at last") << QStringLiteral("drawn");
    QTest::newRow("the program quits") << QStringLiteral("quit");
    QTest::newRow("the system ends it") << QStringLiteral("terminated");
}

// The drawing thread waits for good on a picture's file while the host's
// own thread runs on: the host answers pings while the slide is merely slow,
// then no more, so the program's watchdog replaces it. Once drawn it answers
// again; told to end meanwhile, it ends at once, as a normal end does.
void TestOutputHostServerProgram::aHostStuckDrawingFallsSilent()
{
    QFETCH(QString, then);
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("stalled.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess host;
    const auto stop = qScopeGuard([&] { stopHost(host); });
    // Test mode, for the grabs below; nothing here steps the clock.
    QVERIFY(startHost(host, dir));
    const QString socket = dir.filePath(QStringLiteral("output-host"));
    Controller controller(socket);
    QVERIFY(controller.greet());
    const std::optional<SharedFramesEvent> frames = controller.waitFor<SharedFramesEvent>();
    QVERIFY(frames);
    const std::optional<StatusEvent> status = controller.waitFor<StatusEvent>();
    QVERIFY(status);
    const std::optional<quint32> projector = projectorOf(*status);
    QVERIFY(projector);
    OutputConfiguration audience;
    audience.displayID = *projector;
    controller.send(ConfigureCommand{audience});
    OutputState stalled;
    stalled.slide = stalledSlide(pipe, QStringLiteral("S"));
    controller.send(ApplyCommand{1, stalled, false});

    // A ping followed by a grab of a display that has no window, which the
    // host answers at once: the grab's answer comes after the pong, if the
    // ping was answered at all, so a ping without a pong before it was seen
    // by a host that had fallen silent, however slowly the host runs.
    quint32 serial = 1000;
    quint32 unanswered = 0;
    const quint32 noDisplay = *projector + 1000;
    const bool silent = QTest::qWaitFor(
        [&] {
            const quint32 ping = ++serial;
            const quint32 grab = ++serial;
            controller.send(PingCommand{ping});
            if (!controller.grab(grab, noDisplay))
                return false;
            if (controller.waitFor<PongEvent>([ping](const PongEvent& e) { return e.serial == ping; }, 0)) {
                QTest::qWait(250);
                return false;
            }
            unanswered = ping;
            return true;
        },
        120000);
    QVERIFY2(silent, "the host answered every ping while its slide could not be drawn");
    QCOMPARE(host.state(), QProcess::Running);

    if (then == QStringLiteral("drawn")) {
        // The file answers at last, with no picture in it, and a plain file
        // takes its place for whatever reads it next: the slide is drawn without it.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(writer >= 0);
        const QString plain = dir.filePath(QStringLiteral("plain.png"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("none");
        file.close();
        QCOMPARE(::rename(QFile::encodeName(plain).constData(), QFile::encodeName(pipe).constData()), 0);
        QCOMPARE(::write(writer, "none", 4), ssize_t(4));
        ::close(writer);
        // A ping made before the drawing ended goes unanswered; the program pings again.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const quint32 ping = ++serial;
                controller.send(PingCommand{ping});
                return controller.waitFor<PongEvent>([ping](const PongEvent& e) { return e.serial == ping; }, 1000)
                    .has_value();
            },
            60000));
        for (const Event& event : controller.takeEvents()) {
            const auto* pong = std::get_if<PongEvent>(&event);
            QVERIFY2(!pong || pong->serial != unanswered, "the ping made while the slide was stuck was answered");
        }
        controller.send(QuitCommand{});
    } else if (then == QStringLiteral("quit")) {
        controller.send(QuitCommand{});
    } else {
        QCOMPARE(::kill(pid_t(host.processId()), SIGTERM), 0);
    }
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QVERIFY(controller.waitForDisconnected());
    QVERIFY(!QFile::exists(QStringLiteral("/dev/shm") + frames->name));
    QVERIFY(!QFile::exists(socket));
}

QTEST_MAIN(TestOutputHostServerProgram)
#include "tst_OutputHostServerProgram.moc"
