// The program's side of the web page process: it starts the process with the
// first page only, tells it only what changed, takes its still pictures, and
// survives every way the process can fail (missing, crashed, killed, talking
// nonsense) with the page gone and the next page starting a new process. The
// first tests use a stand-in process (a shell script) that sends prepared
// bytes and records what it is told; the last ones run the real vesperon-web
// against a page served by the test.
#include <OutputKit/WebPages/WebPageError.h>
#include <OutputKit/WebPages/WebPageProcess.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>
#include <Support/PageServer.h>

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtEndian>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

using namespace vesperon;
using namespace vesperon::test;
using namespace vesperon::WebPageProtocol;

namespace {

constexpr int kProcessTimeoutMs = 30000;
constexpr int kLoadTimeoutMs = 90000;

const QString stoppedText = WebPageError(WebPageError::Kind::helperStopped).description();
const QString tooLongText = QStringLiteral("주소가 너무 길어 열 수 없습니다");

// A stand-in for vesperon-web: sends the given bytes on its channel, then
// records everything the program sends it until the channel closes.
class FakeHelper {
public:
    explicit FakeHelper(const QByteArray& sends = {})
    {
        QFile script(path());
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\ncat \"$0.out\" >&3\nexec cat <&3 >\"$0.in\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile out(path() + QStringLiteral(".out"));
        out.open(QIODevice::WriteOnly);
        out.write(sends);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("fake-web")); }

    // The commands received so far, the pings that check it is alive left out.
    QList<Command> received() const
    {
        QFile in(path() + QStringLiteral(".in"));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        FrameReader reader(maxCommandFrame);
        reader.append(in.readAll());
        QList<Command> commands;
        while (const std::optional<QByteArray> frame = reader.next()) {
            const Command command = decodeCommand(*frame);
            if (!std::holds_alternative<PingCommand>(command))
                commands.append(command);
        }
        return commands;
    }

private:
    QTemporaryDir m_dir;
};

bool processExists(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

bool isOrange(const QColor& colour)
{
    return qAbs(colour.red() - 255) < 30 && qAbs(colour.green() - 128) < 30 && colour.blue() < 40;
}

} // namespace

class tst_WebPageProcess : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { WebPageSnapshots::shared().setImage(QImage()); }

    void theProcessStartsWithTheFirstPageOnly()
    {
        FakeHelper fake;
        WebPageProcess client(fake.path());
        QWindow output;
        output.setGeometry(1920, 0, 1280, 720);

        // Placing, showing and snapshotting before any page start nothing.
        client.attach(&output);
        client.setVisible(true, 0.4);
        client.setSnapshotting(true);
        client.reload();
        // Nor does an address the program never loads.
        client.setURL(QUrl(QStringLiteral("file:///etc/passwd")));
        QCOMPARE(client.failure(), std::optional<QString>(QStringLiteral("http 또는 https 주소만 열 수 있습니다")));
        QVERIFY(!client.isRunning());
        QCOMPARE(client.startCount(), 0);

        const QUrl page(QStringLiteral("http://127.0.0.1:9/"));
        client.setURL(page);
        QVERIFY(client.isRunning());
        QCOMPARE(client.failure(), std::nullopt);
        QCOMPARE(client.startCount(), 1);
        QCOMPARE(client.placedGeometry(), std::optional<QRect>(output.geometry()));

        // The state wanted before the start, the page, then its place: in that order, once each.
        const QList<Command> expected = {SnapshottingCommand{true}, VisibleCommand{true, 0}, URLCommand{page},
                                         AttachCommand{output.geometry(), 0}};
        QTRY_COMPARE_WITH_TIMEOUT(fake.received().size(), expected.size(), kProcessTimeoutMs);
        QVERIFY(fake.received() == expected);
    }

    void onlyWhatChangedIsSent()
    {
        FakeHelper fake;
        WebPageProcess client(fake.path());
        QWindow output;
        output.setGeometry(0, 0, 1920, 1080);
        const QUrl first(QStringLiteral("https://example.org/"));
        const QUrl second(QStringLiteral("https://example.org/two"));

        client.setURL(first);
        client.attach(&output);
        // Every output update places and shows the page again: the same place and visibility send nothing.
        client.attach(&output);
        client.setVisible(false, 0.4);
        client.setURL(first);
        output.setGeometry(0, 0, 1280, 720);
        client.attach(&output);
        client.setVisible(true, 0.4);
        client.setVisible(true, 0.4);
        client.detach();
        client.detach();
        client.setURL(second);
        client.setURL(std::nullopt);

        const QList<Command> expected = {
            URLCommand{first},
            AttachCommand{QRect(0, 0, 1920, 1080), 0},
            AttachCommand{QRect(0, 0, 1280, 720), 0},
            VisibleCommand{true, 400},
            DetachCommand{},
            URLCommand{second},
            URLCommand{std::nullopt},
        };
        QTRY_COMPARE_WITH_TIMEOUT(fake.received().size(), expected.size(), kProcessTimeoutMs);
        QVERIFY(fake.received() == expected);
        QCOMPARE(client.startCount(), 1);
    }

    void picturesOfTheCurrentPageArrive()
    {
        // The process took pictures of the first page (1) and of the second (2);
        // only the second page's are news once the program asked for it.
        const QImage stale = filled(640, 360, Qt::blue);
        const QImage current = filled(640, 360, Qt::green);
        FakeHelper fake(encode(SnapshotEvent{1, stale}) + encode(LoadedEvent{1, true}) + encode(LoadedEvent{2, false}) +
                        encode(SnapshotEvent{2, current}));
        WebPageProcess client(fake.path());
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        QSignalSpy pictures(&client, &WebPageProcess::snapshotReceived);
        client.setURL(QUrl(QStringLiteral("https://example.org/")));
        client.setURL(QUrl(QStringLiteral("https://example.org/two")));

        QTRY_COMPARE_WITH_TIMEOUT(pictures.size(), 1, kProcessTimeoutMs);
        QCOMPARE(WebPageSnapshots::shared().image(), current);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().first().toBool(), false);
        QVERIFY(client.isRunning());

        // Clearing the page drops its picture at once.
        client.setURL(std::nullopt);
        QVERIFY(WebPageSnapshots::shared().image().isNull());
    }

    void aProcessThatBreaksTheProtocolIsStopped_data()
    {
        QTest::addColumn<QByteArray>("sends");

        QByteArray unknown(4, '\0');
        qToBigEndian(quint32(1), unknown.data());
        unknown.append(char(99));
        QByteArray huge(4, '\0');
        qToBigEndian(quint32(0x7fffffff), huge.data());
        QByteArray wide = encode(SnapshotEvent{1, filled(2, 2, Qt::red)});
        // Its width field claims 4,000 pixels.
        qToBigEndian(quint16(4000), wide.data() + 4 + 1 + 4);

        QTest::newRow("unknown message") << unknown;
        QTest::newRow("frame of 2 GB") << huge;
        QTest::newRow("picture too wide") << wide;
        QTest::newRow("a command sent back") << encode(ReloadCommand{});
        QTest::newRow("good, then nonsense") << encode(LoadedEvent{1, true}) + unknown;
        QTest::newRow("an answer to a ping never sent") << encode(PongEvent{99});
    }
    void aProcessThatBreaksTheProtocolIsStopped()
    {
        QFETCH(QByteArray, sends);
        FakeHelper fake(sends);
        WebPageProcess client(fake.path());
        QSignalSpy stopped(&client, &WebPageProcess::helperStopped);
        client.setURL(QUrl(QStringLiteral("https://example.org/")));
        const qint64 pid = client.processId();
        QVERIFY(pid > 0);

        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kProcessTimeoutMs);
        QVERIFY(!client.isRunning());
        QCOMPARE(client.failure(), std::optional<QString>(stoppedText));
        QVERIFY(WebPageSnapshots::shared().image().isNull());
        // It was killed, not left running with its window.
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), kProcessTimeoutMs);
    }

    void anAddressAboveTheCapIsRefusedNotSent()
    {
        FakeHelper fake;
        WebPageProcess client(fake.path());
        QSignalSpy stopped(&client, &WebPageProcess::helperStopped);
        const QUrl page(QStringLiteral("https://example.org/"));
        client.setURL(page);
        const QUrl tooLong(QStringLiteral("https://example.org/") + QString(maxURLBytes, QLatin1Char('a')));
        client.setURL(tooLong);

        QCOMPARE(client.failure(), std::optional<QString>(tooLongText));
        // The page shown stays, and so does its process.
        QCOMPARE(client.url(), std::optional<QUrl>(page));
        QVERIFY(client.isRunning());
        client.reload();
        const QList<Command> expected = {URLCommand{page}, ReloadCommand{}};
        QTRY_COMPARE_WITH_TIMEOUT(fake.received().size(), expected.size(), kProcessTimeoutMs);
        QVERIFY(fake.received() == expected);
        QCOMPARE(stopped.size(), 0);
    }

    void eventsOfAPageShownAfterNoneArrive()
    {
        // The process counts the page taken off (2) before the next one (3).
        const QImage current = filled(640, 360, Qt::green);
        FakeHelper fake(encode(LoadedEvent{3, true}) + encode(SnapshotEvent{3, current}));
        WebPageProcess client(fake.path());
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        QSignalSpy pictures(&client, &WebPageProcess::snapshotReceived);
        client.setURL(QUrl(QStringLiteral("https://example.org/")));
        client.setURL(std::nullopt);
        client.setURL(QUrl(QStringLiteral("https://example.org/two")));

        QTRY_COMPARE_WITH_TIMEOUT(pictures.size(), 1, kProcessTimeoutMs);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(WebPageSnapshots::shared().image(), current);
    }

    void aMissingProcessIsAFailureNotACrash()
    {
        QTemporaryDir dir;
        WebPageProcess client(dir.filePath(QStringLiteral("vesperon-web")));
        QSignalSpy stopped(&client, &WebPageProcess::helperStopped);
        const QUrl page(QStringLiteral("https://example.org/"));
        client.setURL(page);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kProcessTimeoutMs);
        QVERIFY(!client.isRunning());
        QCOMPARE(client.failure(), std::optional<QString>(stoppedText));
        QCOMPARE(client.url(), std::optional<QUrl>(page));

        // The same page again tries a new process.
        client.setURL(page);
        QCOMPARE(client.startCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 2, kProcessTimeoutMs);
    }

    // A process that exits by itself is told to the one who drives it, from
    // the event loop, with the page's address and the reason in the
    // operator's words: as root without the operator's switch the real one
    // exits with refusedAsRootExitCode.
    void aProcessThatExitsIsReportedWithItsReason_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused as root") << refusedAsRootExitCode
                                         << WebPageError(WebPageError::Kind::sandboxAsRoot).description();
        QTest::newRow("exited") << 1 << stoppedText;
    }
    void aProcessThatExitsIsReportedWithItsReason()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString helper = dir.filePath(QStringLiteral("vesperon-web"));
        QFile script(helper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit " + QByteArray::number(exitCode) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        WebPageProcess client(helper);
        QList<std::pair<std::optional<QUrl>, QString>> told;
        bool inside = false;
        client.onFailed = [&](const std::optional<QUrl>& url, const QString& text) {
            QVERIFY(!inside);
            told.append({url, text});
        };
        const QUrl page(QStringLiteral("https://example.org/"));
        inside = true;
        client.setURL(page);
        inside = false;
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, kProcessTimeoutMs);
        QCOMPARE(told.first().first, std::optional<QUrl>(page));
        QCOMPARE(told.first().second, reason);
        QCOMPARE(client.failure(), std::optional<QString>(reason));
        QVERIFY(!client.isRunning());
    }

    void theProcessIsFoundBesideTheProgram()
    {
        QCOMPARE(WebPageProcess::defaultHelperPath(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/vesperon-web"));
        QCOMPARE(WebPageProcess().helperPath(), WebPageProcess::defaultHelperPath());
    }

    // The real web page process from here on.

    void aServedPageIsShownAndSnapshotted()
    {
        PageServer server;
        QVERIFY(server.listening);
        WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        QWindow output;
        output.setGeometry(100, 50, 640, 360);
        client.attach(&output);
        client.setVisible(true, 0);
        client.setURL(server.url());

        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(server.pageRequests, 1);
        QCOMPARE(client.placedGeometry(), std::optional<QRect>(output.geometry()));
        // One picture after the load, 640 pixels wide, of the orange page.
        QTRY_VERIFY_WITH_TIMEOUT(!WebPageSnapshots::shared().image().isNull(), kLoadTimeoutMs);
        QCOMPARE(WebPageSnapshots::shared().image().width(), 640);
        QTRY_VERIFY_WITH_TIMEOUT(isOrange(WebPageSnapshots::shared().image().pixelColor(600, 300)), kLoadTimeoutMs);

        client.reload();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, kLoadTimeoutMs);
        QCOMPARE(server.pageRequests, 2);
    }

    void aKilledProcessIsReplacedByTheNextPage()
    {
        PageServer server;
        WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        QSignalSpy stopped(&client, &WebPageProcess::helperStopped);
        client.setSnapshotting(true);
        client.setURL(server.url());
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!WebPageSnapshots::shared().image().isNull(), kLoadTimeoutMs);
        const qint64 first = client.processId();

        ::kill(pid_t(first), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kProcessTimeoutMs);
        QVERIFY(!client.isRunning());
        QCOMPARE(client.failure(), std::optional<QString>(stoppedText));
        // The dead page's picture is not left behind as if it were live.
        QVERIFY(WebPageSnapshots::shared().image().isNull());

        // The same page again: a new process shows it, with fast pictures as before.
        client.setURL(server.url());
        QVERIFY(client.isRunning());
        QVERIFY(client.processId() != first);
        QCOMPARE(client.failure(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, kLoadTimeoutMs);
        QCOMPARE(loaded.last().first().toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!WebPageSnapshots::shared().image().isNull(), kLoadTimeoutMs);
    }

    void aHungProcessIsStopped()
    {
        PageServer server;
        WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        QSignalSpy stopped(&client, &WebPageProcess::helperStopped);
        client.setURL(server.url());
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(client.hasAnswered(), kLoadTimeoutMs);
        const qint64 pid = client.processId();

        // Hung without being asked anything: the next unanswered ping finds it.
        ::kill(pid_t(pid), SIGSTOP);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1,
                                  WebPageProcess::answerMs + 2 * WebPageProcess::pingIntervalMs + kProcessTimeoutMs);
        QCOMPARE(client.failure(), std::optional<QString>(stoppedText));
        QVERIFY(!client.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), kProcessTimeoutMs);
    }

    void asRootThePageNeedsTheOperatorsSwitch()
    {
        if (::geteuid() != 0)
            QSKIP("only root runs the web engine without its sandbox");
        PageServer server;
        if (qgetenv("QTWEBENGINE_DISABLE_SANDBOX") != "1")
            QSKIP("the web tests run with the operator's switch set");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        QSignalSpy stopped(&client, &WebPageProcess::helperStopped);
        client.setURL(server.url());
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kProcessTimeoutMs);
        QCOMPARE(client.failure(),
                 std::optional<QString>(WebPageError(WebPageError::Kind::sandboxAsRoot).description()));
        QVERIFY(loaded.isEmpty());
        QCOMPARE(server.pageRequests, 0);

        // With the switch set (as here), the same page is shown.
        client.setURL(server.url());
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        QCOMPARE(client.failure(), std::nullopt);
    }

    void theProcessEndsWithTheClient()
    {
        PageServer server;
        qint64 pid = 0;
        {
            WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
            QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
            client.setURL(server.url());
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
            pid = client.processId();
        }
        QVERIFY(!processExists(pid));
    }
};

QTEST_MAIN(tst_WebPageProcess)
#include "tst_WebPageProcess.moc"
