#include <MediaKit/Probe/LocalDecoding.h>
#include <OutputKit/Capture/CompositeWindowCapture.h>
#include <OutputKit/Capture/WindowCapture.h>
#include <Platform/Desktop/DesktopWindows.h>
#include <Support/ClassicWindow.h>
#include <Support/ColourWindow.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gst/gst.h>
#include <xcb/xcb.h>

#include <memory>

using namespace vesperon;
using vesperon::test::ClassicWindow;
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

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
}

// What the screen shows at that point, read from the root window.
QColor onScreen(QPoint point)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
}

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
        WindowCapture capture(std::make_unique<CompositeWindowCapture>());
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

        WindowCapture capture(std::make_unique<CompositeWindowCapture>());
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
        QTRY_VERIFY_WITH_TIMEOUT(frames >= 1, 30000);
        const auto isBlue = [](const QColor& colour) {
            return qAbs(colour.red() - 0) < 40 && qAbs(colour.green() - 160) < 40 && qAbs(colour.blue() - 255) < 40;
        };
        QCOMPARE(latest.size(), QSize(320, 240));
        QVERIFY2(isBlue(latest.pixelColor(160, 120)), qPrintable(latest.pixelColor(160, 120).name()));
        QVERIFY2(isBlue(latest.pixelColor(2, 2)), qPrintable(latest.pixelColor(2, 2).name()));

        // A window that stands still sends no more; one made narrower sends a
        // new picture at the capture's size, the window in its middle on black.
        target.resize(160, 240);
        QTRY_VERIFY_WITH_TIMEOUT(frames >= 2 && latest.pixelColor(2, 120) == QColor(Qt::black), 30000);
        QCOMPARE(latest.size(), QSize(320, 240));
        QVERIFY2(isBlue(latest.pixelColor(160, 120)), qPrintable(latest.pixelColor(160, 120).name()));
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

    // What the window draws, whether other windows cover it or not, in the
    // colours of its own visual: the projector shows what the operator shared.
    void capturesAClassicWindowInItsColoursCoveredOrNot_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("cover");
        QTest::newRow("the screen's visual, uncovered") << 24 << "none";
        QTest::newRow("the screen's visual, covered while captured") << 24 << "after";
        QTest::newRow("the screen's visual, covered from the start") << 24 << "before";
        QTest::newRow("a visual with alpha, covered while captured") << 32 << "after";
    }
    void capturesAClassicWindowInItsColoursCoveredOrNot()
    {
        QFETCH(int, depth);
        QFETCH(QString, cover);
        const QRect place(40, 40, 240, 160);
        const QColor magenta(255, 0, 255);
        ClassicWindow shared("고전 창", place, magenta, depth);
        QVERIFY2(shared.window, "no TrueColor visual of that depth");
        QTRY_VERIFY(near(onScreen(place.center()), magenta));

        // The control window, raised over the shared one by any click in it.
        ColourWindow over(Qt::green);
        over.setGeometry(place.adjusted(-20, -20, 20, 20));
        const auto raiseCover = [&] {
            over.show();
            over.raise();
            return QTest::qWaitForWindowExposed(&over);
        };
        if (cover == QLatin1String("before")) {
            QVERIFY(raiseCover());
            QTRY_VERIFY(near(onScreen(place.center()), Qt::green));
        }

        WindowCapture capture(std::make_unique<CompositeWindowCapture>());
        QObject owner;
        QImage latest;
        capture.subscribe(&owner, [&](const QImage& frame) { latest = frame; });
        capture.startCapture(DesktopWindow{shared.window, QStringLiteral("고전 창"), place.size(), QString()});
        QTRY_VERIFY_WITH_TIMEOUT(capture.isCapturing(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!latest.isNull() && near(latest.pixelColor(120, 80), magenta), 30000);
        QCOMPARE(latest.size(), place.size());

        if (cover == QLatin1String("after")) {
            QVERIFY(raiseCover());
            QTRY_VERIFY(near(onScreen(place.center()), Qt::green));
        }
        // What it draws while covered reaches the capture whole: no frame kept from before.
        const QColor cyan(0, 255, 255);
        shared.paint(cyan);
        if (cover != QLatin1String("none"))
            QVERIFY(near(onScreen(place.center()), Qt::green));
        QTRY_VERIFY2_WITH_TIMEOUT(
            near(latest.pixelColor(120, 80), cyan) && near(latest.pixelColor(4, 4), cyan) &&
                near(latest.pixelColor(235, 155), cyan),
            qPrintable(latest.pixelColor(120, 80).name() + QLatin1Char(' ') + latest.pixelColor(4, 4).name()), 30000);
        QCOMPARE(capture.failure(), std::optional<QString>());
        capture.stop();
    }

    // A shared window that closes ends the capture by itself: the outputs
    // hear of it and lose its last frame, and the card says why.
    void aClosedWindowEndsTheCapture()
    {
        ClassicWindow shared("닫힐 창", QRect(60, 60, 200, 120), QColor(255, 0, 255), 24);
        QVERIFY(shared.window);
        WindowCapture capture(std::make_unique<CompositeWindowCapture>());
        int ended = 0;
        capture.onEnded = [&ended] { ++ended; };
        QObject owner;
        QImage latest;
        capture.subscribe(&owner, [&](const QImage& frame) { latest = frame; });
        capture.startCapture(DesktopWindow{shared.window, QStringLiteral("닫힐 창"), QSize(200, 120), QString()});
        QTRY_VERIFY_WITH_TIMEOUT(!latest.isNull(), 30000);

        shared.destroy();
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 30000);
        QVERIFY(!capture.isCapturing());
        QVERIFY(latest.isNull());
        QVERIFY(capture.latestFrame().isNull());
        QCOMPARE(capture.failure(), std::optional<QString>(QStringLiteral("창 공유가 끝났습니다: 창이 닫혔습니다")));
    }

    void aWindowThatDoesNotExistFailsWithItsText()
    {
        WindowCapture capture(std::make_unique<CompositeWindowCapture>());
        capture.startCapture(DesktopWindow{0x7ffffff0u, QStringLiteral("없는 창"), QSize(100, 100), QString()});
        QTRY_VERIFY_WITH_TIMEOUT(capture.failure().has_value(), 30000);
        QVERIFY(capture.failure()->startsWith(QStringLiteral("창을 가져오지 못했습니다: ")));
        QVERIFY(!capture.isCapturing());
    }
};

QTEST_MAIN(tst_WindowCaptureOnX11)
#include "tst_WindowCaptureOnX11.moc"
