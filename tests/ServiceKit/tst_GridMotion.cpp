// Values of the slide grid in motion on a stepped clock: glides to a target
// along each motion, a target changed halfway, repeated targets, jumps,
// keys leaving and appearing, and reduced motion.
#include <ServiceKit/SlideGrid/GridMotion.h>
#include <ServiceKit/SlideGrid/SpringCurve.h>

#include <QTest>

using namespace vesperon;
using Track = MotionTrack<QString, double>;

Q_DECLARE_METATYPE(Motion)

class tst_GridMotion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void glides_data()
    {
        QTest::addColumn<Motion>("motion");
        QTest::addColumn<int>("durationMs");
        QTest::newRow("drag spring") << Motion::dragSpring() << SpringCurve::dragging().durationMs();
        QTest::newRow("drop spring") << Motion::dropSpring() << SpringCurve::dropping().durationMs();
        QTest::newRow("ease-out of a glow") << Motion::easeOut(250) << 250;
    }

    // From where it stood, under way at a tenth of its time, exactly at its
    // target when its time is up, and no longer moving then.
    void glides()
    {
        QFETCH(Motion, motion);
        QFETCH(int, durationMs);
        Track track;
        track.retarget({{"a", 100}}, motion, 1000);
        QCOMPARE(track.value("a", 1000), 0.0);
        const double early = track.value("a", 1000 + durationMs / 10.0);
        QVERIFY2(early > 0 && early < 100, qPrintable(QString::number(early)));
        QVERIFY(track.isMoving(1000 + durationMs - 1));
        QCOMPARE(track.value("a", 1000 + durationMs), 100.0);
        QVERIFY(!track.isMoving(1000 + durationMs));
    }

    void aTargetChangedHalfwayTurnsFromWhereItStands()
    {
        Track track;
        track.retarget({{"a", 100}}, Motion::dragSpring(), 0);
        const double shown = track.value("a", 60);
        track.retarget({{"a", -50}}, Motion::dragSpring(), 60);
        QCOMPARE(track.value("a", 60), shown);
        QCOMPARE(track.value("a", 60 + Motion::dragSpring().durationMs), -50.0);
    }

    void aRepeatedTargetDoesNotStartOver()
    {
        Track track;
        track.retarget({{"a", 100}}, Motion::dropSpring(), 0);
        const double shown = track.value("a", 80);
        track.retarget({{"a", 100}}, Motion::dropSpring(), 80);
        QCOMPARE(track.value("a", 80), shown);
        QCOMPARE(track.value("a", Motion::dropSpring().durationMs), 100.0);
    }

    void aJumpEndsAGlideAtOnce()
    {
        Track track;
        track.retarget({{"a", 100}}, Motion::dragSpring(), 0);
        track.retarget({{"a", 100}}, Motion::jump(), 40);
        QCOMPARE(track.value("a", 40), 100.0);
        QVERIFY(!track.isMoving(40));
        track.retarget({{"a", 7}}, Motion::jump(), 50);
        QCOMPARE(track.values(50), (Track::Values{{"a", 7}}));
    }

    // An offset dropped from the target glides back to nothing and is then
    // gone; a block removed goes at once and a new one stands where it is put.
    void keysLeavingAndAppearing()
    {
        Track offsets;
        offsets.retarget({{"a", 30}, {"b", 40}}, Motion::jump(), 0);
        offsets.retarget({{"b", 40}}, Motion::easeOut(100), 0);
        const double leaving = offsets.values(50).value("a", -1);
        QVERIFY2(leaving > 0 && leaving < 30, qPrintable(QString::number(leaving)));
        QCOMPARE(offsets.values(100), (Track::Values{{"b", 40}}));

        MotionTrack<QString, QRectF> blocks(true);
        blocks.retarget({{"a", QRectF(0, 0, 10, 10)}}, Motion::jump(), 0);
        blocks.retarget({{"a", QRectF(0, 100, 10, 10)}, {"n", QRectF(0, 200, 10, 20)}}, Motion::dragSpring(), 0);
        QCOMPARE(blocks.value("n", 10), QRectF(0, 200, 10, 20));
        QVERIFY(blocks.value("a", 10).top() < 100);
        blocks.retarget({{"n", QRectF(0, 200, 10, 20)}}, Motion::dragSpring(), 20);
        QVERIFY(!blocks.values(21).contains("a"));
    }

    void reducedMotionJumps()
    {
        double now = 0;
        GridMotion motion([&now] { return now; });
        QCOMPARE(motion.shown(Motion::dropSpring()).durationMs, Motion::dropSpring().durationMs);
        motion.setReducedMotion(true);
        motion.blockOffsets.retarget({{"g", 80}}, motion.shown(Motion::dropSpring()), motion.now());
        QCOMPARE(motion.blockOffsets.value("g", now), 80.0);
        QVERIFY(!motion.isMoving());
        motion.setReducedMotion(false);
        motion.blockOffsets.retarget({}, motion.shown(Motion::dropSpring()), motion.now());
        QVERIFY(motion.isMoving());
        now = Motion::dropSpring().durationMs;
        QVERIFY(!motion.isMoving());
        QCOMPARE(motion.blockOffsets.value("g", now), 0.0);
    }
};

QTEST_APPLESS_MAIN(tst_GridMotion)
#include "tst_GridMotion.moc"
