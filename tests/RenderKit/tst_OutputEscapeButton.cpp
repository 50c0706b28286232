/*
 * Exercises the on-screen button that stops the output: its place in the picture, the area that
 * accepts a press, and its fading between full and dim opacity. A test first calls layout, which
 * fixes the plate, and then setEnabled, which makes the button visible and starts the countdown to
 * dimming. Pointer moves and reveal act on the opacity afterwards, and draw paints the current
 * state. The timed tests set dimDelayMs before the call that starts the countdown.
 */
#include "RenderFixtures.h"

#include <RenderKit/Outputs/OutputEscapeButton.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class TestOutputEscapeButton : public QObject {
    Q_OBJECT

private slots:
    void layoutInTheTopRightCorner_data()
    {
        QTest::addColumn<QRectF>("host");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("plate");
        QTest::addColumn<double>("expectedScale");
        // The plate is 132 by 34 and keeps 18 from the top and right edges: 1920 - 18 - 132 =
        // 1770.
        QTest::newRow("1920 wide") << QRectF(0, 0, 1920, 1080) << 1.0 << QRectF(1770, 18, 132, 34) << 1.0;
        QTest::newRow("1280 wide, retina") << QRectF(0, 0, 1280, 720) << 2.0 << QRectF(1130, 18, 132, 34) << 2.0;
        // A scale of 0 stands for a host without a window and falls back to 2.
        QTest::newRow("no window yet") << QRectF(0, 0, 800, 600) << 0.0 << QRectF(650, 18, 132, 34) << 2.0;
    }

    void layoutInTheTopRightCorner()
    {
        QFETCH(QRectF, host);
        QFETCH(double, scale);
        QFETCH(QRectF, plate);
        QFETCH(double, expectedScale);
        OutputEscapeButton button;
        button.layout(host, scale);
        QCOMPARE(button.plateFrame(), plate);
        // The label frame is relative to the plate, not the host, and so is the same in each row.
        // It is centred in height: (34 - 20) / 2 = 7.
        QCOMPARE(button.labelFrame(), QRectF(0, 7, 132, 20));
        QCOMPARE(button.contentsScale(), expectedScale);
    }

    // Until it is enabled, the button ignores reveal, refuses a press even at the centre of its
    // plate, and paints nothing.
    void newButtonIsHiddenAndInert()
    {
        OutputEscapeButton button;
        button.layout(QRectF(0, 0, 1920, 1080), 1);
        QVERIFY(!button.isEnabled() && !button.isVisible());
        button.reveal();
        QVERIFY(!button.isDimmingPending());
        QVERIFY(!button.isPress(button.plateFrame().center()));
        QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        button.draw(painter);
        // The painter must let go of the image before its pixels are read.
        painter.end();
        QVERIFY(inkBounds(picture, QColor(0, 0, 0, 0), 0).isEmpty());
    }

    void pressDistance_data()
    {
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<bool>("press");
        // The plate spans x 1770…1902, y 18…52.
        QTest::newRow("centre") << QPointF(1836, 35) << true;
        // Presses slightly outside the plate count. The left edge is at 1770, so 1760 is 10 away
        // and accepted while 1757 is 13 away and refused.
        QTest::newRow("10 left") << QPointF(1760, 35) << true;
        QTest::newRow("13 left") << QPointF(1757, 35) << false;
        QTest::newRow("10 below") << QPointF(1836, 62) << true;
        QTest::newRow("far away") << QPointF(900, 500) << false;
    }

    void pressDistance()
    {
        QFETCH(QPointF, click);
        QFETCH(bool, press);
        OutputEscapeButton button;
        button.layout(QRectF(0, 0, 1920, 1080), 1);
        // Needed for the accepted rows, because a disabled button takes no press at all.
        button.setEnabled(true);
        QCOMPARE(button.isPress(click), press);
    }

    void pointerNearBrightens_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<double>("opacity");
        QTest::newRow("on the plate") << QPointF(1836, 35) << 1.0;
        // Brightening reaches much further than pressing: 1770 - 79 = 1691 is still near, 1770 -
        // 81 = 1689 is not.
        QTest::newRow("79 left") << QPointF(1691, 35) << 1.0;
        QTest::newRow("81 left") << QPointF(1689, 35) << OutputEscapeButton::dimOpacity;
        QTest::newRow("middle of the picture") << QPointF(960, 540) << OutputEscapeButton::dimOpacity;
    }

    void pointerNearBrightens()
    {
        QFETCH(QPointF, pointer);
        QFETCH(double, opacity);
        OutputEscapeButton button;
        button.layout(QRectF(0, 0, 1920, 1080), 1);
        // Asked before enabling: the target depends on the plate and the pointer alone.
        QCOMPARE(button.targetOpacity(pointer), opacity);
        button.setEnabled(true);
        button.pointerMoved(pointer);
        // Opacity may take time to arrive, so the macro keeps the event loop running and polls.
        // The default delay has to outlast this wait for the next check to hold.
        QTRY_COMPARE(button.opacity(), opacity);
        // Pointer moves do not restart the dimming.
        QVERIFY(button.isDimmingPending());
    }

    void brightThenDim()
    {
        OutputEscapeButton button;
        // Set before enabling, which starts the countdown with this delay.
        button.dimDelayMs = 50;
        button.layout(QRectF(0, 0, 1920, 1080), 1);
        QSignalSpy changes(&button, &OutputEscapeButton::changed);
        button.setEnabled(true);
        QVERIFY(button.isVisible());
        QCOMPARE(button.opacity(), 1.0);
        QVERIFY(button.isDimmingPending());
        QTRY_COMPARE(button.opacity(), OutputEscapeButton::dimOpacity);
        // Dim is still shown and still pressable.
        QVERIFY(button.isVisible());
        QVERIFY(button.isPress(button.plateFrame().center()));
        QVERIFY(changes.size() > 2);

        // Revealed again, it brightens and dims once more.
        button.dimDelayMs = 1500;
        button.reveal();
        QTRY_COMPARE(button.opacity(), 1.0);
        QTRY_COMPARE(button.opacity(), OutputEscapeButton::dimOpacity);
    }

    void enablingTwiceKeepsTheTimerAndDisablingStopsIt()
    {
        OutputEscapeButton button;
        // A minute is far longer than the test runs, so the countdown can only end through the
        // calls made here.
        button.dimDelayMs = 60000;
        button.layout(QRectF(0, 0, 1920, 1080), 1);
        QSignalSpy changes(&button, &OutputEscapeButton::changed);
        button.setEnabled(true);
        // Taken as a baseline, so the test does not depend on how many signals enabling sends;
        // enabling again must add none.
        const int afterEnable = changes.size();
        button.setEnabled(true);
        QCOMPARE(changes.size(), afterEnable);
        QVERIFY(button.isDimmingPending());

        button.setEnabled(false);
        QVERIFY(!button.isVisible());
        QVERIFY(!button.isDimmingPending());
        QCOMPARE(button.opacity(), 1.0);
        // This corner is far from the plate, where an enabled button would head for dimOpacity; a
        // disabled one stays at 1.
        button.pointerMoved(QPointF(0, 0));
        QCOMPARE(button.opacity(), 1.0);
    }

    void drawsThePlateWhereItIs()
    {
        OutputEscapeButton button;
        button.layout(QRectF(0, 0, 960, 540), 1);
        button.setEnabled(true);
        QImage picture(960, 540, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        button.draw(painter);
        painter.end();
        const QRect ink = inkBounds(picture, QColor(0, 0, 0, 0), 10);
        QVERIFY(button.plateFrame().adjusted(-1, -1, 1, 1).contains(QRectF(ink)));
        // The plate is 132 by 34; the slack allows for corner and edge pixels too faint to count.
        QVERIFY(ink.width() > 120 && ink.height() > 30);
        // The white label sits inside the plate.
        QVERIFY(pixelsNear(picture, Qt::white, 60) > 20);
        QCOMPARE(OutputEscapeButton::title(), QStringLiteral("송출 중지"));
    }
};

// The label is painted as text, which needs a GUI application.
QTEST_MAIN(TestOutputEscapeButton)
#include "tst_OutputEscapeButton.moc"
