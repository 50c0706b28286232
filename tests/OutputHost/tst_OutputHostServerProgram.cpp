// The real vesperon-output in test mode, offscreen with an operator screen and
// a projector: a crossfade between two slides is stepped through frame by
// frame and judged from the projector window's composed picture.
#include "ControllerSocket.h"

#include <SongKit/Model/Shape.h>

#include <Support/SongFixtures.h>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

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

private:
    // Starts the host on its own socket and screens; empty on failure.
    bool startHost(QProcess& host, const QTemporaryDir& dir, const QStringList& arguments = {"--stepped-clock"});
};

bool TestOutputHostServerProgram::startHost(QProcess& host, const QTemporaryDir& dir, const QStringList& arguments)
{
    QFile screens(dir.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly))
        return false;
    screens.write(R"({"screens":[
        {"name":"operator","x":0,"y":0,"width":640,"height":360,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
        {"name":"projector","x":640,"y":0,"width":640,"height":360,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    screens.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens.fileName());
    environment.insert(QStringLiteral("VESPERON_OUTPUT_HOST_SOCKET"), dir.filePath(QStringLiteral("output-host")));
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(VESPERON_OUTPUT_PROGRAM), arguments);
    return host.waitForStarted() &&
           QTest::qWaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("output-host"))); }, 20000);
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
    std::optional<quint32> projector;
    for (const AvailableScreen& screen : status->status.screens)
        if (screen.name.contains(QStringLiteral("projector")))
            projector = screen.id;
    QVERIFY2(projector, "no projector among the host's screens");

    OutputConfiguration audience;
    audience.displayID = *projector;
    controller.send(CrossfadeCommand{1.0});
    controller.send(ConfigureCommand{audience});
    OutputState red;
    red.slide = filledSlide(QStringLiteral("A"), RVColor{1, 0, 0, 1});
    controller.send(ApplyCommand{1, red, false});
    QVERIFY(controller.waitFor<PresentedEvent>([](const PresentedEvent& e) { return e.serial == 1; }, 20000));

    const auto grab = [&](quint64 serial) {
        controller.send(GrabCommand{serial, *projector});
        const std::optional<GrabbedEvent> grabbed =
            controller.waitFor<GrabbedEvent>([serial](const GrabbedEvent& e) { return e.serial == serial; });
        return grabbed ? grabbed->image : QImage();
    };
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
    QVERIFY(host.waitForFinished(10000));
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
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 3);

    // The first still serves, and refuses what only test mode accepts.
    Controller controller(dir.filePath(QStringLiteral("output-host")));
    QVERIFY(controller.greet());
    controller.send(StepCommand{16});
    QVERIFY(controller.waitForDisconnected());
    Controller next(dir.filePath(QStringLiteral("output-host")));
    QVERIFY(next.greet());
    next.send(QuitCommand{});
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);

    QProcess wrong;
    wrong.start(QStringLiteral(VESPERON_OUTPUT_PROGRAM), {QStringLiteral("--no-such-option")});
    QVERIFY(wrong.waitForFinished(10000));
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
    QVERIFY(host.waitForFinished(10000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QVERIFY(controller.waitForDisconnected());
    QVERIFY(!QFile::exists(frameObject));
    QVERIFY(!QFile::exists(socket));
}

QTEST_MAIN(TestOutputHostServerProgram)
#include "tst_OutputHostServerProgram.moc"
