#include <MediaKit/Probe/LocalDecoding.h>
#include <OutputKit/Capture/GStreamerWindowCapture.h>
#include <OutputKit/Capture/WindowCapture.h>
#include <Platform/Desktop/DesktopWindows.h>
#include <Support/ColourWindow.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gst/gst.h>
#include <xcb/xcb.h>

#include <memory>

using namespace vesperon;
using vesperon::test::ColourWindow;

namespace {

// A window made over a connection of its own with no process id on it, as
// another program's window looks to us.
struct ForeignWindow {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;

    explicit ForeignWindow(const QByteArray& title)
    {
        connection = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.constData());
        xcb_map_window(connection, window);
        xcb_flush(connection);
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    ~ForeignWindow() { xcb_disconnect(connection); }
};

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

class tst_WindowCaptureOnX11 : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!onX11())
            QSKIP("needs an X server (run through its CTest entry)");
    }

    // Runs first: GStreamer builds its plugin registry when it starts, which
    // on a user's first start took a second of the window's first moments.
    void gstreamerWaitsForTheFirstCapture()
    {
        // As the outputs make it at start-up, and as the picker lists windows.
        WindowCapture capture(std::make_unique<GStreamerWindowCapture>());
        QSignalSpy picking(&capture, &WindowCapture::pickRequested);
        capture.pick();
        QTRY_COMPARE(picking.size(), 1);
        QVERIFY(!gst_is_initialized());
    }

    void listsOtherProgramsWindowsButNotOurs()
    {
        ColourWindow own(Qt::red);
        own.setTitle(QStringLiteral("우리 창"));
        own.resize(160, 120);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        const ForeignWindow foreign("Meeting");

        const QList<DesktopWindow> windows = DesktopWindows::list(QCoreApplication::applicationPid());
        bool foundForeign = false;
        for (const DesktopWindow& window : windows) {
            QVERIFY(window.id != own.winId());
            if (window.id == foreign.window) {
                foundForeign = true;
                QCOMPARE(window.title, QStringLiteral("Meeting"));
                QCOMPARE(window.pixelSize, QSize(200, 100));
            }
        }
        QVERIFY(foundForeign);
    }

    void aMissingDisplayIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(DesktopWindowsError, DesktopWindows::list(0, QStringLiteral(":4321")));
    }

    void capturesAWindowAtItsSize_data()
    {
        QTest::addColumn<bool>("decodingRestricted");
        QTest::newRow("first GStreamer user") << false;
        // As once a player has run: no element that reaches the network may be
        // plugged, and capture's own elements are made by name all the same.
        QTest::newRow("after a player restricted decoding") << true;
    }

    void capturesAWindowAtItsSize()
    {
        QFETCH(bool, decodingRestricted);
        if (decodingRestricted)
            LocalDecoding::enforce();
        ColourWindow target(QColor(0, 160, 255));
        target.setTitle(QStringLiteral("캡처할 창"));
        target.resize(320, 240);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        QTRY_VERIFY(target.painted > 0);

        WindowCapture capture(std::make_unique<GStreamerWindowCapture>());
        QObject owner;
        QImage latest;
        int frames = 0;
        capture.subscribe(&owner, [&](const QImage& frame) {
            latest = frame;
            if (!frame.isNull())
                ++frames;
        });
        const DesktopWindow window{quint32(target.winId()), target.title(), QSize(320, 240)};
        capture.startCapture(window);
        QTRY_VERIFY_WITH_TIMEOUT(capture.isCapturing(), 30000);
        QVERIFY(gst_is_initialized());
        QTRY_VERIFY_WITH_TIMEOUT(frames >= 2, 30000);
        QCOMPARE(latest.size(), QSize(320, 240));
        const QColor middle = latest.pixelColor(160, 120);
        QVERIFY2(qAbs(middle.red() - 0) < 40 && qAbs(middle.green() - 160) < 40 && qAbs(middle.blue() - 255) < 40,
                 qPrintable(middle.name()));
        QCOMPARE(capture.failure(), std::optional<QString>());

        capture.stop();
        QVERIFY(latest.isNull());
        const int afterStop = frames;
        // The stopped pipeline has been torn down; whatever the event loop still
        // holds is dropped.
        QCoreApplication::sendPostedEvents(&capture);
        QCoreApplication::processEvents();
        QCOMPARE(frames, afterStop);
        QVERIFY(latest.isNull());
    }

    void aWindowThatDoesNotExistFailsWithItsText()
    {
        WindowCapture capture(std::make_unique<GStreamerWindowCapture>());
        capture.startCapture(DesktopWindow{0x7ffffff0u, QStringLiteral("없는 창"), QSize(100, 100), QString()});
        QTRY_VERIFY_WITH_TIMEOUT(capture.failure().has_value(), 30000);
        QVERIFY(capture.failure()->startsWith(QStringLiteral("창을 가져오지 못했습니다: ")));
        QVERIFY(!capture.isCapturing());
    }
};

QTEST_MAIN(tst_WindowCaptureOnX11)
#include "tst_WindowCaptureOnX11.moc"
