// The web page process's side of the channel, in one process: the program's
// commands drive the page host, its loads and still pictures come back as
// events naming their page, and a frame that breaks the protocol (or the
// program closing the channel) ends the session without touching the page.
#include <WebKit/WebPageHost.h>
#include <WebKit/WebPageSession.h>
#include <Support/PageServer.h>

#include <QApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <QtEndian>

#include <sys/socket.h>

using namespace vesperon;
using namespace vesperon::test;
using namespace vesperon::WebPageProtocol;

namespace {

// An upper limit for starting the web engine and loading a page; the waits return as soon as their
// condition holds.
constexpr int kLoadTimeoutMs = 60000;

// The program's end of a session's channel: sends commands, collects events.
class ProgramEnd : public QObject {
public:
    // Makes a connected pair of sockets: one end is wrapped here, the other is left as a bare
    // descriptor for the session. If the pair cannot be made, sessionEnd stays -1 and the socket
    // stays unconnected.
    ProgramEnd()
    {
        int ends[2];
        // Close-on-exec keeps both ends out of programs started later. A copy held by a child
        // process would keep the channel open after this end is closed.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        sessionEnd = ends[1];
        socket.setSocketDescriptor(ends[0], QLocalSocket::ConnectedState, QIODevice::ReadWrite);
        // One readyRead may bring part of a frame or several frames: the reader keeps what is
        // incomplete, and the loop takes out every frame that is whole.
        connect(&socket, &QLocalSocket::readyRead, this, [this] {
            m_reader.append(socket.readAll());
            while (const std::optional<QByteArray> frame = m_reader.next())
                events.append(decodeEvent(*frame));
        });
    }
    void send(const Command& command) { socket.write(encode(command)); }
    // The events of one type, as copies in the order they came; the full list is left as it is, so
    // a test may ask again while it waits.
    template <typename T> QList<T> received() const
    {
        QList<T> found;
        for (const Event& event : events)
            if (const auto* message = std::get_if<T>(&event))
                found.append(*message);
        return found;
    }

    QLocalSocket socket;
    int sessionEnd = -1;
    QList<Event> events;

private:
    FrameReader m_reader{maxEventFrame};
};

// The four-byte big-endian length that stands before each frame; for 1 it is 00 00 00 01. The
// tests add a body of their own, or none, to build frames that encode() would not make.
QByteArray lengthOnly(quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

} // namespace

// The tests declare the program's end, the host and the session in that order. Locals are
// destroyed in reverse, so the session goes before the host it drives.
class tst_WebPageSession : public QObject {
    Q_OBJECT

private slots:
    void commandsDriveTheHostAndEventsComeBack()
    {
        PageServer server("<!doctype html><html><body style=\"margin:0;background:#ff8000\"></body></html>");
        QVERIFY(server.listening);
        ProgramEnd program;
        QVERIFY(program.sessionEnd >= 0);
        WebPageHost host;
        WebPageSession session(program.sessionEnd, host);
        const QRect output(100, 50, 640, 360);

        // Visibility is sent before there is a page, and the rectangle before the page has loaded:
        // the session has to keep both until the overlay can be shown.
        program.send(VisibleCommand{true, 0});
        program.send(URLCommand{server.url()});
        program.send(AttachCommand{output, 0});
        program.send(SnapshottingCommand{true});
        QTRY_COMPARE_WITH_TIMEOUT(host.url(), std::optional<QUrl>(server.url()), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(host.wantsSnapshots(), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(host.overlay(), kLoadTimeoutMs);
        QCOMPARE(host.webView()->geometry(), output);
        QCOMPARE(host.overlayOpacity(), 1.0);

        QTRY_VERIFY_WITH_TIMEOUT(!program.received<LoadedEvent>().isEmpty(), kLoadTimeoutMs);
        // Pages are numbered from 1, and the first address makes page 1; an event carries the
        // number, so that the program can tell which page it is about.
        QVERIFY(program.received<LoadedEvent>().first() == (LoadedEvent{1, true}));
        QTRY_VERIFY_WITH_TIMEOUT(!program.received<SnapshotEvent>().isEmpty(), kLoadTimeoutMs);
        const SnapshotEvent snapshot = program.received<SnapshotEvent>().last();
        QCOMPARE(snapshot.page, 1u);
        QCOMPARE(snapshot.image.width(), 640);

        // A new rectangle moves the same overlay; hidden, it leaves the
        // screen (no compositor needed); detach takes it away, the page stays.
        QWindow* placed = host.overlay();
        program.send(AttachCommand{QRect(0, 0, 1280, 720), 0});
        QTRY_COMPARE_WITH_TIMEOUT(host.webView()->geometry(), QRect(0, 0, 1280, 720), kLoadTimeoutMs);
        QCOMPARE(host.overlay(), placed);
        program.send(VisibleCommand{false, 0});
        QTRY_VERIFY_WITH_TIMEOUT(!host.overlay(), kLoadTimeoutMs);
        QVERIFY(!host.isVisible());
        program.send(DetachCommand{});
        QTRY_VERIFY_WITH_TIMEOUT(!host.overlay(), kLoadTimeoutMs);
        QVERIFY(host.webView());

        // No page: the next events would name page 2.
        program.send(URLCommand{std::nullopt});
        QTRY_VERIFY_WITH_TIMEOUT(!host.webView(), kLoadTimeoutMs);
        // Clearing the address counts as a new page too: the count goes from 1 to 2, so a late
        // event of the old page cannot be taken for one of the next.
        QCOMPARE(session.pages(), 2u);
    }

    void pingsAreAnsweredInOrder()
    {
        ProgramEnd program;
        WebPageHost host;
        WebPageSession session(program.sessionEnd, host);
        program.send(PingCommand{1});
        program.send(SnapshottingCommand{true});
        program.send(PingCommand{2});
        QTRY_COMPARE_WITH_TIMEOUT(program.received<PongEvent>().size(), 2, 10000);
        QVERIFY(program.received<PongEvent>() == (QList<PongEvent>{PongEvent{1}, PongEvent{2}}));
        // Checked without waiting: the command was sent between the two pings and the channel
        // keeps its order, so by the second pong it has been applied.
        QVERIFY(host.wantsSnapshots());
    }

    // A modal loop run from inside a call into the page (a dialog of the
    // view's own) must not see the page dropped under it: commands that
    // arrive meanwhile, pings included, wait until it returns.
    void commandsWaitWhileANestedLoopRuns()
    {
        ProgramEnd program;
        WebPageHost host;
        WebPageSession session(program.sessionEnd, host);
        program.send(SnapshottingCommand{true});
        QTRY_VERIFY_WITH_TIMEOUT(host.wantsSnapshots(), 10000);

        // Both start at values that would fail the checks, so the test cannot pass unless the
        // timer's function has run; -1 also marks that it has not finished yet.
        bool appliedInside = true;
        int pongsInside = -1;
        // Runs from the event loop of the wait below, so the loop started inside it is a nested
        // one.
        QTimer::singleShot(0, this, [&] {
            program.send(SnapshottingCommand{false});
            program.send(PingCommand{7});
            QEventLoop nested;
            // Half a second in which the two commands can reach the session while the nested loop
            // is handling events.
            QTimer::singleShot(500, &nested, &QEventLoop::quit);
            nested.exec();
            appliedInside = !host.wantsSnapshots();
            pongsInside = int(program.received<PongEvent>().size());
        });
        QTRY_VERIFY_WITH_TIMEOUT(pongsInside >= 0, 10000);
        QVERIFY(!appliedInside);
        QCOMPARE(pongsInside, 0);
        // Held back, not lost: once the nested loop has returned, the command is applied and the
        // single ping is answered.
        QTRY_VERIFY_WITH_TIMEOUT(!host.wantsSnapshots(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(program.received<PongEvent>().size(), 1, 10000);
    }

    void aBadFrameEndsTheSession_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        // A whole frame with a one-byte body, whose type 42 is no known message.
        QTest::newRow("unknown message") << lengthOnly(1) + char(42);
        QTest::newRow("event sent as a command") << encode(LoadedEvent{1, true});
        // Only the length is sent, 16 << 20 or 16777216 bytes. The session must end on the length
        // alone, not wait for a body that never comes.
        QTest::newRow("frame of 16 MB") << lengthOnly(16u << 20);
        // The length covers the type byte and the 18 characters of the address, so the frame
        // itself is well formed and is refused for what it asks.
        QByteArray file = lengthOnly(1 + 18) + char(quint8(Type::url)) + QByteArray("file:///etc/passwd");
        QTest::newRow("local file") << file;
        // A valid command first does not excuse what follows it in the same write.
        QTest::newRow("a good command, then nonsense") << encode(ReloadCommand{}) + lengthOnly(1) + char(7);
    }
    void aBadFrameEndsTheSession()
    {
        QFETCH(QByteArray, bytes);
        ProgramEnd program;
        WebPageHost host;
        WebPageSession session(program.sessionEnd, host);
        QSignalSpy ended(&session, &WebPageSession::ended);
        // Written straight to the socket, since send() can only encode proper commands.
        program.socket.write(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        // The signal's argument tells the two endings apart: false for a broken protocol, true
        // when the program closed the channel.
        QCOMPARE(ended.first().first().toBool(), false);
        QVERIFY(!host.webView());
        QCOMPARE(host.url(), std::nullopt);
    }

    void theProgramClosingTheChannelEndsTheSession()
    {
        ProgramEnd program;
        WebPageHost host;
        WebPageSession session(program.sessionEnd, host);
        QSignalSpy ended(&session, &WebPageSession::ended);
        program.socket.close();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        QCOMPARE(ended.first().first().toBool(), true);
    }
};

int main(int argc, char* argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has to be set before the
    // application object exists; hence a main() written out here and not QTEST_MAIN.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_WebPageSession test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WebPageSession.moc"
