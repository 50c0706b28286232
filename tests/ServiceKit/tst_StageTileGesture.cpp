// A tile's drag on the stage layout editor's grid: moves by whole cells with
// halves rounded away from zero, resizes from a fixed top-left cell, keeps
// its grab offset and anchor for the whole gesture, ignores the other
// gesture meanwhile and a grid without area.
#include <ServiceKit/Stage/StageTileGesture.h>

#include <QTest>

using namespace vesperon;
using Frame = StageLayout::GridFrame;

Q_DECLARE_METATYPE(StageLayout::GridFrame)

namespace {

const QSizeF kCell(50, 40);
const Frame kStart{3, 2, 2, 2};
// A point inside the tile, 10 right of and 10 below its top-left corner.
const QPointF kGrab(3 * 50 + 10, 2 * 40 + 10);

} // namespace

class tst_StageTileGesture : public QObject {
    Q_OBJECT

private slots:
    void nearest_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("expected");
        QTest::newRow("half up") << 0.5 << 1;
        QTest::newRow("half down") << -0.5 << -1;
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("below half") << 2.4 << 2;
        QTest::newRow("huge") << 1e300 << std::numeric_limits<int>::max();
        QTest::newRow("not a number") << std::nan("") << 0;
    }
    void nearest()
    {
        QFETCH(double, x);
        QFETCH(int, expected);
        QCOMPARE(StageTileGesture::nearest(x), expected);
    }

    void move_data()
    {
        QTest::addColumn<double>("cellsRight");
        QTest::addColumn<double>("cellsDown");
        QTest::addColumn<Frame>("expected");
        QTest::newRow("0.4 cell right") << 0.4 << 0.0 << Frame{3, 2, 2, 2};
        QTest::newRow("0.5 cell right") << 0.5 << 0.0 << Frame{4, 2, 2, 2};
        QTest::newRow("exactly 0.5 cell left") << -0.5 << 0.0 << Frame{3, 2, 2, 2};
        QTest::newRow("a little more left") << -0.6 << 0.0 << Frame{2, 2, 2, 2};
        QTest::newRow("far past the right edge") << 40.0 << 0.0 << Frame{10, 2, 2, 2};
        QTest::newRow("above the top") << 0.0 << -9.0 << Frame{3, 0, 2, 2};
    }
    void move()
    {
        QFETCH(double, cellsRight);
        QFETCH(double, cellsDown);
        QFETCH(Frame, expected);
        StageTileGesture gesture;
        const QPointF to = kGrab + QPointF(cellsRight * kCell.width(), cellsDown * kCell.height());
        QCOMPARE(gesture.move(kStart, kCell, kGrab, to), std::optional<Frame>(expected));
        // The widget now lies at the reported frame; the same pointer gives the same frame.
        QCOMPARE(gesture.move(expected, kCell, kGrab, to), std::optional<Frame>(expected));
    }

    void resize_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<Frame>("expected");
        // The anchor cell's top-left corner is (150, 80).
        QTest::newRow("4.4 by 1.6 cells") << QPointF(150 + 4.4 * 50, 80 + 1.6 * 40) << Frame{3, 2, 4, 2};
        QTest::newRow("left of and above the anchor") << QPointF(20, 10) << Frame{3, 2, 1, 1};
        QTest::newRow("past the right and bottom edges") << QPointF(5000, 5000) << Frame{3, 2, 9, 6};
    }
    void resize()
    {
        QFETCH(QPointF, pointer);
        QFETCH(Frame, expected);
        StageTileGesture gesture;
        QCOMPARE(gesture.resize(kStart, kCell, pointer), std::optional<Frame>(expected));
        // The anchor stays where the gesture began, though the widget changed under it.
        QCOMPARE(gesture.resize(Frame{0, 0, 12, 8}, kCell, pointer), std::optional<Frame>(expected));
    }

    void oneGestureAtATime()
    {
        StageTileGesture gesture;
        QVERIFY(gesture.move(kStart, kCell, kGrab, kGrab + QPointF(60, 0)));
        QCOMPARE(gesture.resize(kStart, kCell, QPointF(400, 400)), std::nullopt);
        gesture.end();
        QVERIFY(gesture.resize(kStart, kCell, QPointF(400, 400)));
        QCOMPARE(gesture.move(kStart, kCell, kGrab, kGrab), std::nullopt);
    }

    void aGridWithoutAreaTakesNoGesture_data()
    {
        QTest::addColumn<QSizeF>("cell");
        QTest::newRow("no width") << QSizeF(0, 40);
        QTest::newRow("no height") << QSizeF(50, 0);
    }
    void aGridWithoutAreaTakesNoGesture()
    {
        QFETCH(QSizeF, cell);
        StageTileGesture gesture;
        QCOMPARE(gesture.move(kStart, cell, kGrab, kGrab + QPointF(100, 100)), std::nullopt);
        QCOMPARE(gesture.resize(kStart, cell, QPointF(100, 100)), std::nullopt);
        QVERIFY(!gesture.isActive());
    }
};

QTEST_APPLESS_MAIN(tst_StageTileGesture)
#include "tst_StageTileGesture.moc"
