#include "OutputViewFixtures.h"

#include <OutputKit/Outputs/OutputQuickWindow.h>
#include <OutputKit/Outputs/SlideOutputView.h>

#include <QGuiApplication>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// On a screen of two device pixels per point the slide is drawn at device
// pixels: an edge that falls between two device pixels stays sharp instead of
// being spread over the pixels of a picture drawn at half the size and enlarged.
class TestSlideOutputViewHiDPI : public QObject {
    Q_OBJECT

private slots:
    void slideEdgesAreSharp();
};

void TestSlideOutputViewHiDPI::slideEdgesAreSharp()
{
    auto window = shownWindow(QSize(640, 360));
    QVERIFY(window);
    QCOMPARE(window->effectiveDevicePixelRatio(), 2.0);
    OutputState state;
    // Its left edge at 600 of 1920 units: 200 points, device pixel 400.
    state.slide = rectangleSlide(QStringLiteral("A"), red, RVRect3D{600, 300, 0, 720, 480});
    window->view().apply(state, false);
    QTRY_VERIFY(isNear(colorAt(window->grabWindow(), 0.5, 0.5), Qt::red));

    const QImage grab = window->grabWindow();
    QCOMPARE(grab.width(), 1280);
    const int row = grab.height() / 2;
    QVERIFY2(isNear(grab.pixelColor(399, row), Qt::black, 24), qPrintable(grab.pixelColor(399, row).name()));
    QVERIFY2(isNear(grab.pixelColor(400, row), Qt::red, 24), qPrintable(grab.pixelColor(400, row).name()));
}

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestSlideOutputViewHiDPI test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SlideOutputViewHiDPI.moc"
