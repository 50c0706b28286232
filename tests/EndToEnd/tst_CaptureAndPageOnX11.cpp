// Another program's window and a web page on the projector, with the outputs
// in their own process as the program ships, watched on a real X server from
// outside both processes: the operator picks a window in the control
// window's picker, the output host captures it and the projector shows it,
// and the capture card shows it too; a saved web page sent out shows on the
// projector, and its snapshot reaches the web page card.
#include <Support/ClassicWindow.h>
#include <Support/ColourWindow.h>
#include <Support/PageServer.h>
#include <Support/RunningProgram.h>
#include <Support/ScreenWatcher.h>
#include <Support/TestSupport.h>

#include <QBackingStore>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int kWaitMs = 60000;
// The projector of the three test displays, and the stage display beside it,
// where nothing of the program stands over the test's window.
const QRect kProjector(1920, 0, 1920, 1080);
const QRect kWindowPlace(3840 + 240, 200, 480, 270);
const QColor kWindowColour(30, 200, 90);
// PageServer's page: a full orange body.
const QColor kPageColour(255, 128, 0);
const QString kWindowTitle = QStringLiteral("공유할 창 시험");

bool waitUntil(const std::function<bool()>& done, int waitMs = kWaitMs)
{
    return QTest::qWaitFor(done, waitMs);
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
}

// Most of the picture's middle, sampled, is that colour.
bool middleIs(const QImage& picture, const QColor& colour)
{
    if (picture.isNull())
        return false;
    const QRect middle(picture.width() / 4, picture.height() / 4, picture.width() / 2, picture.height() / 2);
    int samples = 0;
    int matching = 0;
    const int step = qMax(1, middle.width() / 24);
    for (int y = middle.top(); y <= middle.bottom(); y += step)
        for (int x = middle.left(); x <= middle.right(); x += step) {
            ++samples;
            matching += near(picture.pixelColor(x, y), colour);
        }
    return samples > 0 && matching * 10 >= samples * 9;
}

QString colourAt(const QImage& picture)
{
    return picture.isNull() ? QStringLiteral("none")
                            : picture.pixelColor(picture.width() / 2, picture.height() / 2).name();
}

} // namespace

class tst_CaptureAndPageOnX11 : public QObject {
    Q_OBJECT

    const QString m_executable = QStringLiteral(VESPERON_EXECUTABLE);
    QTemporaryDir m_files;

    // What a card's picture shows now, as the operator sees it.
    QImage cardPicture(RunningProgram& program, const QString& widget)
    {
        const QString path = m_files.filePath(widget + QStringLiteral(".png"));
        QFile::remove(path);
        const QJsonObject grabbed = program.send(QStringLiteral("grabWidget"),
                                                 {{QStringLiteral("widget"), widget}, {QStringLiteral("path"), path}});
        if (!grabbed.value(QStringLiteral("ok")).toBool() || !grabbed.value(QStringLiteral("visible")).toBool())
            return {};
        return QImage(path);
    }

    static bool ok(const QJsonObject& reply) { return reply.value(QStringLiteral("ok")).toBool(); }

    static QString captureStatus(RunningProgram& program)
    {
        return program.send(QStringLiteral("read"), {{QStringLiteral("label"), QStringLiteral("captureStatus")}})
            .value(QStringLiteral("text"))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
            const QByteArray why = "no real X server to watch: " + qgetenv("VESPERON_REAL_X_UNAVAILABLE");
            if (runsInCI())
                QFAIL(why.constData());
            QSKIP(why.constData());
        }
        const QString host = QFileInfo(m_executable).dir().filePath(QStringLiteral("vesperon-output"));
        if (!QFileInfo(host).isExecutable())
            QSKIP(qPrintable(QStringLiteral("the output host is not built beside the program: ") + host));
        QVERIFY(m_files.isValid());
    }

    void aPickedWindowAndAWebPageReachTheProjectorAndTheCards()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        RunningProgram program(home, home.environment());
        QVERIFY2(program.start(m_executable), qPrintable(program.startError()));
        QVERIFY(waitUntil([&] {
            return program.send(QStringLiteral("state")).value(QStringLiteral("outputHostPid")).toInteger() > 0;
        }));

        qint64 projector = 0;
        for (const QJsonValue& screen :
             program.send(QStringLiteral("screens")).value(QStringLiteral("screens")).toArray())
            if (screen.toObject().value(QStringLiteral("name")).toString() == QLatin1String("DUMMY1"))
                projector = screen.toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(projector);
        const QJsonObject audience =
            program.send(QStringLiteral("startAudience"), {{QStringLiteral("display"), projector}});
        QCOMPARE(audience.value(QStringLiteral("audienceDisplay")).toInteger(), projector);
        ScreenWatcher eye(kProjector);
        QVERIFY2(eye.isValid(), qPrintable(eye.error()));

        // Another program's window, on the stage display where nothing covers it.
        ColourWindow other(kWindowColour);
        other.setTitle(kWindowTitle);
        other.setGeometry(kWindowPlace);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTRY_VERIFY(other.painted > 0);

        // The operator opens the sharing pane, picks the window in the picker
        // (which lists the X server's windows in the control window's
        // process) and clicks the card's picture to send it out.
        QVERIFY2(ok(program.send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("tab-share")}})),
                 "no sharing tab");
        QJsonObject reply =
            program.send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("pickWindow")}});
        QVERIFY2(ok(reply), describe(reply));
        QVERIFY(waitUntil([&] {
            reply = program.send(QStringLiteral("chooseRow"), {{QStringLiteral("list"), QStringLiteral("windowList")},
                                                               {QStringLiteral("in"), QStringLiteral("windowPicker")},
                                                               {QStringLiteral("text"), kWindowTitle}});
            return ok(reply);
        }));
        // The host answered that the frames flow.
        const auto status = [&program] {
            return program.send(QStringLiteral("read"), {{QStringLiteral("label"), QStringLiteral("captureStatus")}})
                .value(QStringLiteral("text"))
                .toString();
        };
        QVERIFY2(waitUntil([&] { return status() == QStringLiteral("썸네일을 누르면 송출합니다"); }),
                 qPrintable(status() + program.logLines(QStringLiteral("Capture"))));

        // The card shows the window before it is sent out, from the host's previews.
        QImage card;
        QVERIFY2(waitUntil([&] {
                     return middleIs(card = cardPicture(program, QStringLiteral("captureThumbnail")), kWindowColour);
                 }),
                 qPrintable(QStringLiteral("the capture card shows %1").arg(colourAt(card))));

        QVERIFY(ok(program.send(QStringLiteral("clickWidget"),
                                {{QStringLiteral("widget"), QStringLiteral("captureThumbnail")}})));
        QVERIFY(waitUntil(
            [&] { return program.send(QStringLiteral("state")).value(QStringLiteral("captureLive")).toBool(); }));
        QImage shown;
        QVERIFY2(waitUntil([&] { return middleIs(shown = eye.grab(), kWindowColour); }),
                 qPrintable(QStringLiteral("the projector shows %1%2")
                                .arg(colourAt(shown), program.logLines(QStringLiteral("Capture")))));

        // A saved web page, sent out from its card, replaces the window on the projector.
        PageServer page;
        QVERIFY(page.listening);
        QVERIFY(ok(program.send(QStringLiteral("type"), {{QStringLiteral("field"), QStringLiteral("addressField")},
                                                         {QStringLiteral("text"), page.url().toString()}})));
        QVERIFY(ok(program.send(QStringLiteral("type"), {{QStringLiteral("field"), QStringLiteral("nameField")},
                                                         {QStringLiteral("text"), QStringLiteral("예배 안내")}})));
        reply = program.send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("addPage")}});
        QVERIFY2(ok(reply), describe(reply));
        QVERIFY(waitUntil([&] {
            return ok(program.send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("sendPage")}}));
        }));
        QVERIFY(waitUntil(
            [&] { return program.send(QStringLiteral("state")).value(QStringLiteral("webPageLive")).toBool(); }));
        QVERIFY2(waitUntil([&] { return middleIs(shown = eye.grab(), kPageColour); }),
                 qPrintable(QStringLiteral("the projector shows %1 (%2 page requests)%3")
                                .arg(colourAt(shown))
                                .arg(page.pageRequests)
                                .arg(program.logLines(QStringLiteral("WebPage")))));
        QVERIFY(!program.send(QStringLiteral("state")).value(QStringLiteral("captureLive")).toBool());

        // The page's snapshot, taken by the web page process under the host, reaches the card.
        QVERIFY2(waitUntil([&] {
                     return middleIs(card = cardPicture(program, QStringLiteral("webPageThumbnail")), kPageColour);
                 }),
                 qPrintable(QStringLiteral("the web page card shows %1").arg(colourAt(card))));

        // "공유 끝내기": the capture ends in the host, and the card asks for a window again.
        QVERIFY(ok(program.send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("endSharing")}})));
        QVERIFY(waitUntil(
            [&] { return status() == QStringLiteral("다른 앱의 창을 그대로 송출합니다. 소리는 나가지 않습니다."); }));

        QVERIFY(ok(program.send(QStringLiteral("quit"))));
        QVERIFY(program.process.waitForFinished(kWaitMs));
    }

    // A classic X11 window (no toolkit: a background pixel the server paints,
    // as xterm's and xclock's) stays on the projector and on the card in its
    // own colours while another window covers it, as the control window does
    // after any click in it; when it closes, the capture ends, the card says
    // so and the projector no longer shows it.
    void aCoveredClassicWindowStaysOnTheProjectorUntilItCloses_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("the screen's own visual") << 24;
        QTest::newRow("a visual with alpha, which no Qt window of the test uses") << 32;
    }
    void aCoveredClassicWindowStaysOnTheProjectorUntilItCloses()
    {
        QFETCH(int, depth);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        RunningProgram program(home, home.environment());
        QVERIFY2(program.start(m_executable), qPrintable(program.startError()));
        QVERIFY(waitUntil([&] {
            return program.send(QStringLiteral("state")).value(QStringLiteral("outputHostPid")).toInteger() > 0;
        }));
        qint64 projector = 0;
        for (const QJsonValue& screen :
             program.send(QStringLiteral("screens")).value(QStringLiteral("screens")).toArray())
            if (screen.toObject().value(QStringLiteral("name")).toString() == QLatin1String("DUMMY1"))
                projector = screen.toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(projector);
        QCOMPARE(program.send(QStringLiteral("startAudience"), {{QStringLiteral("display"), projector}})
                     .value(QStringLiteral("audienceDisplay"))
                     .toInteger(),
                 projector);
        ScreenWatcher eye(kProjector);
        QVERIFY2(eye.isValid(), qPrintable(eye.error()));

        const QColor magenta(255, 0, 255);
        const QString title = QStringLiteral("고전 X 창");
        ClassicWindow shared(title.toUtf8(), kWindowPlace, magenta, depth);
        QVERIFY2(shared.window, "the X server has no TrueColor visual of that depth");

        QVERIFY(ok(program.send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("tab-share")}})));
        QJsonObject reply =
            program.send(QStringLiteral("press"), {{QStringLiteral("button"), QStringLiteral("pickWindow")}});
        QVERIFY2(ok(reply), describe(reply));
        QVERIFY(waitUntil([&] {
            reply = program.send(QStringLiteral("chooseRow"), {{QStringLiteral("list"), QStringLiteral("windowList")},
                                                               {QStringLiteral("in"), QStringLiteral("windowPicker")},
                                                               {QStringLiteral("text"), title}});
            return ok(reply);
        }));
        QVERIFY2(waitUntil([&] { return captureStatus(program) == QStringLiteral("썸네일을 누르면 송출합니다"); }),
                 qPrintable(captureStatus(program) + program.logLines(QStringLiteral("Capture"))));
        QVERIFY(ok(program.send(QStringLiteral("clickWidget"),
                                {{QStringLiteral("widget"), QStringLiteral("captureThumbnail")}})));
        QVERIFY(waitUntil(
            [&] { return program.send(QStringLiteral("state")).value(QStringLiteral("captureLive")).toBool(); }));

        // Covered, as by the control window raised over it.
        ColourWindow over(Qt::green);
        over.setGeometry(kWindowPlace.adjusted(-40, -40, 40, 40));
        over.show();
        over.raise();
        QVERIFY(QTest::qWaitForWindowExposed(&over));
        ScreenWatcher stage(kWindowPlace);
        QVERIFY2(stage.isValid(), qPrintable(stage.error()));
        QImage covered;
        QVERIFY2(waitUntil([&] { return middleIs(covered = stage.grab(), Qt::green); }),
                 qPrintable(QStringLiteral("the shared window's place shows %1").arg(colourAt(covered))));
        // Drawn anew while covered: what reaches the projector and the card is read now, not kept from before.
        const QColor cyan(0, 255, 255);
        shared.paint(cyan);
        QImage shown;
        QVERIFY2(waitUntil([&] { return middleIs(shown = eye.grab(), cyan); }),
                 qPrintable(QStringLiteral("the projector shows %1%2")
                                .arg(colourAt(shown), program.logLines(QStringLiteral("Capture")))));
        QImage card;
        QVERIFY2(
            waitUntil([&] { return middleIs(card = cardPicture(program, QStringLiteral("captureThumbnail")), cyan); }),
            qPrintable(QStringLiteral("the capture card shows %1").arg(colourAt(card))));

        // The shared window closes.
        shared.destroy();
        const QString ended = QStringLiteral("창 공유가 끝났습니다: 공유하던 창이 닫혔습니다");
        QVERIFY2(waitUntil([&] { return captureStatus(program) == ended; }),
                 qPrintable(captureStatus(program) + program.logLines(QStringLiteral("Capture"))));
        QVERIFY(!program.send(QStringLiteral("state")).value(QStringLiteral("captureLive")).toBool());
        QVERIFY2(waitUntil([&] {
                     shown = eye.grab();
                     return !shown.isNull() && !near(shown.pixelColor(shown.width() / 2, shown.height() / 2), cyan);
                 }),
                 qPrintable(QStringLiteral("the projector still shows %1").arg(colourAt(shown))));
        QVERIFY2(!middleIs(card = cardPicture(program, QStringLiteral("captureThumbnail")), cyan),
                 qPrintable(QStringLiteral("the capture card still shows %1").arg(colourAt(card))));

        QVERIFY(ok(program.send(QStringLiteral("quit"))));
        QVERIFY(program.process.waitForFinished(kWaitMs));
    }
};

QTEST_MAIN(tst_CaptureAndPageOnX11)
#include "tst_CaptureAndPageOnX11.moc"
