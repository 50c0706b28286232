// The web page process on a real X server: its page window covers the output
// window's rectangle and names the output window as its transient parent, so
// a window manager keeps it above that window; a page's script dialogs never
// open a window of their own; a hung process's window leaves the output.
// Read back from the X server itself, as any other client sees the windows.
#include <OutputKit/WebPages/WebPageError.h>
#include <OutputKit/WebPages/WebPageProcess.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>
#include <Support/PageServer.h>

#include <QGuiApplication>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

#include <sys/types.h>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int kLoadTimeoutMs = 90000;
constexpr int kProcessTimeoutMs = 30000;

// Each script dialog, then the page turns orange when every one answered as dismissed.
const QByteArray dialogPage = "<!doctype html><html><body style=\"margin:0;background:#0000ff\"><script>"
                              "alert('예배가 곧 시작합니다');"
                              "const agreed = confirm('계속할까요?');"
                              "const answer = prompt('이름', '손님');"
                              "if (!agreed && answer === null) document.body.style.background = '#ff8000';"
                              "</script></body></html>";

bool isOrange(const QColor& colour)
{
    return qAbs(colour.red() - 255) < 30 && qAbs(colour.green() - 128) < 30 && colour.blue() < 40;
}

bool processExists(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

struct Placed {
    xcb_window_t window = 0;
    QRect geometry;
    xcb_window_t transientFor = 0;
    bool viewable = false;
};

// The X server's own view of a process's mapped top-level windows, through a connection of the test's own.
class XServer {
public:
    XServer() : m_connection(xcb_connect(nullptr, nullptr), &xcb_disconnect) {}
    bool isConnected() const { return !xcb_connection_has_error(m_connection.get()); }

    // The rectangle of the process's mapped window; empty when it has none.
    QRect geometryOf(qint64 pid)
    {
        const std::optional<Placed> placed = mappedWindowOf(pid);
        return placed ? placed->geometry : QRect();
    }

    std::optional<Placed> mappedWindowOf(qint64 pid)
    {
        const QList<Placed> all = mappedWindowsOf(pid);
        return all.isEmpty() ? std::nullopt : std::optional<Placed>(all.first());
    }

    QList<Placed> mappedWindowsOf(qint64 pid)
    {
        QList<Placed> found;
        xcb_connection_t* c = m_connection.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &free);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            if (cardinal(window, pidAtom) != quint32(pid))
                continue;
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &free);
            if (!geometry)
                continue;
            Placed placed;
            placed.window = window;
            placed.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            placed.transientFor = cardinal(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
            placed.viewable = true;
            found.append(placed);
        }
        return found;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_connection_t* c = m_connection.get();
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    quint32 cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type = XCB_ATOM_CARDINAL)
    {
        xcb_connection_t* c = m_connection.get();
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr), &free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
};

} // namespace

class tst_WebPageProcessOnX11 : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { WebPageSnapshots::shared().setImage(QImage()); }

    void thePageLiesOverTheOutputWindow()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        XServer server;
        QVERIFY(server.isConnected());
        PageServer pages("<!doctype html><body style=\"background:#ff8000\"></body>");

        QRasterWindow output;
        output.setFlags(Qt::Window | Qt::FramelessWindowHint);
        output.setGeometry(100, 50, 480, 270);
        output.show();
        QVERIFY(QTest::qWaitForWindowExposed(&output));

        WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        client.setVisible(true, 0);
        client.setURL(pages.url());
        client.attach(&output);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);

        QTRY_COMPARE_WITH_TIMEOUT(server.geometryOf(client.processId()), output.geometry(), kLoadTimeoutMs);
        const std::optional<Placed> placed = server.mappedWindowOf(client.processId());
        QVERIFY(placed);
        QCOMPARE(placed->transientFor, xcb_window_t(output.winId()));

        // The output window grows: the page follows on the next placement.
        output.setGeometry(100, 50, 640, 360);
        QTRY_COMPARE_WITH_TIMEOUT(output.geometry(), QRect(100, 50, 640, 360), kLoadTimeoutMs);
        client.attach(&output);
        QTRY_COMPARE_WITH_TIMEOUT(server.geometryOf(client.processId()), output.geometry(), kLoadTimeoutMs);

        // Detached, the page's window leaves the screen; the page stays loaded.
        client.detach();
        QTRY_VERIFY_WITH_TIMEOUT(!server.mappedWindowOf(client.processId()), kLoadTimeoutMs);
        QVERIFY(client.isRunning());
    }

    // A page not meant to be seen has no window on the screen, however long
    // it has been loaded and drawing; hidden, a shown page's window leaves
    // the screen. Its opacity alone would hide nothing on an X server
    // without a compositing manager, as this one is.
    void onlyASeenPageHasAWindowOnTheScreen()
    {
        XServer server;
        QVERIFY(server.isConnected());
        PageServer pages;
        QRasterWindow output;
        output.setFlags(Qt::Window | Qt::FramelessWindowHint);
        output.setGeometry(100, 50, 480, 270);
        output.show();
        QVERIFY(QTest::qWaitForWindowExposed(&output));

        WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        QSignalSpy snapshots(&client, &WebPageProcess::snapshotReceived);
        client.setURL(pages.url());
        client.attach(&output);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        // Drawn since: its still picture, taken after the load, arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!snapshots.isEmpty(), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(client.hasAnswered(), kLoadTimeoutMs);
        const qint64 pid = client.processId();
        QVERIFY(!server.mappedWindowOf(pid));

        client.setVisible(true, 0);
        QTRY_COMPARE_WITH_TIMEOUT(server.geometryOf(pid), output.geometry(), kLoadTimeoutMs);
        client.setVisible(false, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!server.mappedWindowOf(pid), kProcessTimeoutMs);
        // Faded out: gone once the fade has ended.
        client.setVisible(true, 0);
        QTRY_COMPARE_WITH_TIMEOUT(server.geometryOf(pid), output.geometry(), kLoadTimeoutMs);
        client.setVisible(false, 0.3);
        QTRY_VERIFY_WITH_TIMEOUT(!server.mappedWindowOf(pid), kProcessTimeoutMs);
        QVERIFY(client.isRunning());
        QCOMPARE(client.startCount(), 1);
    }

    void aPagesDialogsNeverReachTheOutput()
    {
        XServer server;
        QVERIFY(server.isConnected());
        PageServer pages(dialogPage);
        QRasterWindow output;
        output.setFlags(Qt::Window | Qt::FramelessWindowHint);
        output.setGeometry(100, 50, 480, 270);
        output.show();
        QVERIFY(QTest::qWaitForWindowExposed(&output));

        WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
        QSignalSpy stopped(&client, &WebPageProcess::helperStopped);
        client.setVisible(true, 0);
        client.setSnapshotting(true);
        client.setURL(pages.url());
        client.attach(&output);
        const qint64 pid = client.processId();
        // The most windows the process ever had on the screen at once.
        qsizetype mostWindows = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this,
                [&] { mostWindows = std::max(mostWindows, server.mappedWindowsOf(pid).size()); });
        watch.start(20);

        // Every dialog answered (the page turned orange), or one is on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(mostWindows > 1 || (!WebPageSnapshots::shared().image().isNull() &&
                                                     isOrange(WebPageSnapshots::shared().image().pixelColor(320, 180))),
                                 kLoadTimeoutMs);
        QCOMPARE(mostWindows, 1);

        // Taken off and shown again: the same process, never stopped on the way.
        client.setURL(std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!server.mappedWindowOf(pid), kLoadTimeoutMs);
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        client.setURL(pages.url());
        client.attach(&output);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        QCOMPARE(stopped.size(), 0);
        QCOMPARE(client.processId(), pid);
        QCOMPARE(client.startCount(), 1);
        QCOMPARE(mostWindows, 1);
    }

    void aHungProcessLeavesTheOutput()
    {
        XServer server;
        QVERIFY(server.isConnected());
        PageServer pages;
        QRasterWindow output;
        output.setFlags(Qt::Window | Qt::FramelessWindowHint);
        output.setGeometry(100, 50, 480, 270);
        output.show();
        QVERIFY(QTest::qWaitForWindowExposed(&output));

        WebPageProcess client(QStringLiteral(VESPERON_WEB_HELPER));
        QSignalSpy loaded(&client, &WebPageProcess::loadFinished);
        QSignalSpy stopped(&client, &WebPageProcess::helperStopped);
        client.setVisible(true, 0);
        client.setURL(pages.url());
        client.attach(&output);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(server.geometryOf(client.processId()), output.geometry(), kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(client.hasAnswered(), kLoadTimeoutMs);
        const qint64 pid = client.processId();

        // The process hangs; the operator goes to black.
        ::kill(pid_t(pid), SIGSTOP);
        client.setVisible(false, 0);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, WebPageProcess::pageOffAnswerMs + kProcessTimeoutMs);
        QCOMPARE(client.failure(),
                 std::optional<QString>(WebPageError(WebPageError::Kind::helperStopped).description()));
        QVERIFY(!client.isRunning());
        // Its window is gone from the screen with it.
        QTRY_VERIFY_WITH_TIMEOUT(!server.mappedWindowOf(pid), kProcessTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), kProcessTimeoutMs);
    }
};

QTEST_MAIN(tst_WebPageProcessOnX11)
#include "tst_WebPageProcessOnX11.moc"
