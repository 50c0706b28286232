#include <WebKit/GuardedWebPage.h>
#include <WebKit/WebPageHost.h>
#include <OutputKit/WebPages/WebPageProtocol.h>
#include <OutputKit/WebPages/WebPageSnapshots.h>
#include <Support/PageServer.h>

#include <QApplication>
#include <QRasterWindow>
#include <QTimer>
#include <QWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <memory>

using namespace vesperon;
using namespace vesperon::test;

namespace {

bool isOrange(const QColor& colour)
{
    return qAbs(colour.red() - 255) < 30 && qAbs(colour.green() - 128) < 30 && colour.blue() < 40;
}

constexpr int kLoadTimeoutMs = 60000;

// Each script dialog, then the page turns orange when every one answered as dismissed.
const QByteArray dialogPage = "<!doctype html><html><body style=\"margin:0;background:#0000ff\"><script>"
                              "alert('예배가 곧 시작합니다');"
                              "const agreed = confirm('계속할까요?');"
                              "const answer = prompt('이름', '손님');"
                              "if (!agreed && answer === null) document.body.style.background = '#ff8000';"
                              "</script></body></html>";

} // namespace

class tst_WebPageHost : public QObject {
    Q_OBJECT

private slots:
    void aServedPageIsLoadedAndSnapshotted()
    {
        PageServer server;
        QVERIFY(server.listening);
        WebPageHost host;
        QSignalSpy loaded(&host, &WebPageHost::loadFinished);
        host.setURL(server.url());
        QVERIFY(host.webView());
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(server.pageRequests, 1);
        // Not fast: one snapshot every five seconds, and one after the load.
        QCOMPARE(host.snapshotInterval(), 5.0);
        QTRY_VERIFY_WITH_TIMEOUT(!WebPageSnapshots::shared().image().isNull(), kLoadTimeoutMs);
        const QImage snapshot = WebPageSnapshots::shared().image();
        QCOMPARE(snapshot.width(), 640);
        QTRY_VERIFY_WITH_TIMEOUT(isOrange(WebPageSnapshots::shared().image().pixelColor(600, 300)), kLoadTimeoutMs);

        // The same address again loads nothing; a reload does.
        host.setURL(server.url());
        QCOMPARE(loaded.size(), 1);
        host.reload();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, kLoadTimeoutMs);
        QCOMPARE(server.pageRequests, 2);

        // Clearing the address drops the page and its still picture.
        host.setURL(std::nullopt);
        QVERIFY(!host.webView());
        QVERIFY(WebPageSnapshots::shared().image().isNull());
        QCOMPARE(host.snapshotInterval(), 0.0);
    }

    void onlyHttpAndHttpsAreLoaded_data()
    {
        QTest::addColumn<QUrl>("url");

        QTest::newRow("local file") << QUrl(QStringLiteral("file:///etc/passwd"));
        QTest::newRow("script") << QUrl(QStringLiteral("javascript:alert(1)"));
        QTest::newRow("data") << QUrl(QStringLiteral("data:text/html,<b>x</b>"));
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.org/"));
    }
    void onlyHttpAndHttpsAreLoaded()
    {
        QFETCH(QUrl, url);

        WebPageHost host;
        QSignalSpy failures(&host, &WebPageHost::failureChanged);
        host.setURL(url);
        QCOMPARE(host.failure(), std::optional<QString>(QStringLiteral("http 또는 https 주소만 열 수 있습니다")));
        QCOMPARE(failures.size(), 1);
        QVERIFY(!host.webView());
        QCOMPARE(host.url(), std::optional<QUrl>());
        QVERIFY(!GuardedWebPage::isAllowed(url));
    }

    // The page's window lies over its output window, and is on the screen
    // only while the page is meant to be seen and has loaded: hidden, it
    // leaves the screen (its opacity alone hides nothing without a
    // compositing manager), and a fade out ends with it off the screen.
    void theOverlayIsOnTheScreenOnlyWhileSeen()
    {
        PageServer server;
        QRasterWindow output;
        output.setGeometry(100, 50, 480, 270);
        output.show();

        WebPageHost host;
        // Without a page there is nothing to place.
        host.attach(&output);
        QVERIFY(!host.overlay());
        // Seen before it is placed: the overlay starts visible.
        host.setVisible(true, 0.4);
        QVERIFY(host.isVisible());

        QSignalSpy loaded(&host, &WebPageHost::loadFinished);
        host.setURL(server.url());
        host.attach(&output);
        QCOMPARE(host.parentWindow(), &output);
        QCOMPARE(host.webView()->geometry(), output.geometry());
        // The engine's empty white page never reaches the screen: the window waits for the load.
        QVERIFY(!host.overlay());
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kLoadTimeoutMs);
        // …and for the page's first frame in the view.
        QTRY_VERIFY_WITH_TIMEOUT(host.overlay(), kLoadTimeoutMs);
        QCOMPARE(host.overlay()->transientParent(), &output);
        QCOMPARE(host.overlayOpacity(), 1.0);
        QVERIFY(!host.webView()->testAttribute(Qt::WA_DontShowOnScreen));
        QWindow* placed = host.overlay();

        // Again: the same overlay, following a new size.
        output.setGeometry(100, 50, 640, 360);
        host.attach(&output);
        QCOMPARE(host.overlay(), placed);
        QCOMPARE(host.webView()->geometry(), output.geometry());

        // Hidden at once: off the screen, still rendering.
        host.setVisible(false, 0);
        QVERIFY(!host.overlay());
        QVERIFY(host.webView()->testAttribute(Qt::WA_DontShowOnScreen));
        QVERIFY(host.webView()->isVisible());
        host.setVisible(true, 0.2);
        QVERIFY(host.overlay());
        QTRY_COMPARE_WITH_TIMEOUT(host.overlayOpacity(), 1.0, 10000);

        // Faded out: on the screen while it fades, off it at the end.
        host.setVisible(false, 0.2);
        QVERIFY(host.overlay());
        QTRY_VERIFY_WITH_TIMEOUT(!host.overlay(), 10000);
        QVERIFY(host.webView()->testAttribute(Qt::WA_DontShowOnScreen));

        // Another address: off the screen until it has loaded.
        host.setVisible(true, 0);
        QVERIFY(host.overlay());
        host.setURL(server.url(QStringLiteral("/other")));
        QVERIFY(!host.overlay());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, kLoadTimeoutMs);
        QVERIFY(host.overlay());

        host.detach();
        QVERIFY(!host.overlay());
        QVERIFY(host.webView());
        QCOMPARE(host.url(), std::optional<QUrl>(server.url(QStringLiteral("/other"))));
    }

    void aPagesScriptDialogsShowNothing()
    {
        PageServer server(dialogPage);
        WebPageHost host;
        // Any modal window the page opens is counted and closed, so that the test goes on to say so.
        int shown = 0;
        QTimer modalWatch;
        connect(&modalWatch, &QTimer::timeout, this, [&shown] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++shown;
                modal->close();
            }
        });
        modalWatch.start(50);
        host.setURL(server.url());
        host.attachOver(QRect(0, 0, 640, 360), nullptr);
        host.setSnapshotting(true);

        QTRY_VERIFY_WITH_TIMEOUT(!WebPageSnapshots::shared().image().isNull() &&
                                     isOrange(WebPageSnapshots::shared().image().pixelColor(320, 180)),
                                 kLoadTimeoutMs);
        QCOMPARE(shown, 0);
        QCOMPARE(host.page()->refusedDialogs(), 3);
        host.setURL(std::nullopt);
    }

    void aTallWindowsSnapshotStaysWithinTheBounds_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("tall") << QSize(300, 4000);
        QTest::newRow("wide and flat") << QSize(3000, 2);
    }
    void aTallWindowsSnapshotStaysWithinTheBounds()
    {
        QFETCH(QSize, window);
        PageServer server;
        WebPageHost host;
        host.setURL(server.url());
        host.attachOver(QRect(QPoint(0, 0), window), nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(host.webView()->size(), window, kLoadTimeoutMs);
        QSignalSpy taken(&host, &WebPageHost::snapshotTaken);
        host.setSnapshotting(true);
        QTRY_VERIFY_WITH_TIMEOUT(!taken.isEmpty(), kLoadTimeoutMs);

        const QImage snapshot = WebPageSnapshots::shared().image();
        QVERIFY(!snapshot.isNull());
        QCOMPARE(snapshot.size(), WebPageProtocol::snapshotSize(window));
        QVERIFY(WebPageProtocol::fitsInSnapshot(snapshot.size()));
        host.setURL(std::nullopt);
    }

    void fastSnapshotsTakeOneAtOnceThenEverySecond()
    {
        PageServer server;
        WebPageHost host;
        host.setURL(server.url());
        QCOMPARE(host.snapshotInterval(), 5.0);
        const int before = host.snapshotCount();

        host.setSnapshotting(true);
        QCOMPARE(host.snapshotInterval(), 1.0);
        QVERIFY(host.snapshotInFlight());
        // A tick while one is in flight takes no second one.
        host.takeSnapshot();
        QSignalSpy taken(&host, &WebPageHost::snapshotTaken);
        QVERIFY(taken.wait(10000));
        QCOMPARE(host.snapshotCount(), before + 1);
        QVERIFY(!host.snapshotInFlight());

        host.setSnapshotting(false);
        QCOMPARE(host.snapshotInterval(), 5.0);
        QVERIFY(!host.snapshotInFlight());
    }
};

int main(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_WebPageHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WebPageHost.moc"
