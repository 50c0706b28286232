// The web page process on a real X server: its page window covers the output
// window's rectangle and names the output window as its transient parent, so
// a window manager keeps it above that window. Read back from the X server
// itself, as any other client sees the two windows.
#include <OutputKit/WebPageProcess.h>
#include <Support/PageServer.h>

#include <QGuiApplication>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int kLoadTimeoutMs = 90000;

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
        xcb_connection_t* c = m_connection.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &free);
        if (!tree)
            return std::nullopt;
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
            return placed;
        }
        return std::nullopt;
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
};

QTEST_MAIN(tst_WebPageProcessOnX11)
#include "tst_WebPageProcessOnX11.moc"
