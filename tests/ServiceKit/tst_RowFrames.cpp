// Row frames of a reorderable list: the row under a point, the gap a drop
// lands in, and where every row goes after a move.
#include <ServiceKit/Editor/RowFrames.h>

#include <QTest>

using namespace vesperon;
using Index = std::optional<int>;
using Moving = std::set<int>;

namespace {

// Rows 0…count-1, 20 points tall, 100 wide, stacked from y = 0.
RowFrames stack(int count)
{
    // Row r covers y from 20r to 20r + 20 with its centre at 20r + 10; the expected rows and gaps
    // below are worked out from these numbers.
    RowFrames frames;
    for (int row = 0; row < count; ++row)
        frames.frames[row] = QRectF(0, row * 20, 100, 20);
    return frames;
}

} // namespace

class tst_RowFrames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowAndGap_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<Index>("row");
        QTest::addColumn<Index>("gap");
        // Row 2 spans y = 40 to 60 with its centre at 50. Gap n lies before row n, so y = 45 gives
        // gap 2, and y = 55 gives gap 3.
        QTest::newRow("upper half of row 2") << QPointF(50, 45) << Index(2) << Index(2);
        QTest::newRow("lower half of row 2") << QPointF(50, 55) << Index(2) << Index(3);
        // The centre itself counts as the lower half, so the drop lands after the row.
        QTest::newRow("exactly on row 2's centre") << QPointF(50, 50) << Index(2) << Index(3);
        QTest::newRow("shared edge belongs to the lower row") << QPointF(50, 40) << Index(2) << Index(2);
        QTest::newRow("left of the rows, level with row 4, upper half") << QPointF(-30, 85) << Index(4) << Index(4);
        QTest::newRow("right of the rows, level with row 4, lower half") << QPointF(400, 95) << Index(4) << Index(5);
        // x = 100 lies on the right edge, and y = 10 is level with row 0's centre, so the gap is 1
        // by the same centre rule.
        QTest::newRow("right edge is outside, nearest centre decides") << QPointF(100, 10) << Index(0) << Index(1);
        QTest::newRow("above the first row") << QPointF(50, -40) << Index(0) << Index(0);
        // Six rows end at y = 120. Gap 6 is one past the last row index, so a gap may equal the
        // row count while a row may not.
        QTest::newRow("below the last row") << QPointF(50, 500) << Index(5) << Index(6);
    }

    void rowAndGap()
    {
        QFETCH(QPointF, point);
        QFETCH(Index, row);
        QFETCH(Index, gap);
        const RowFrames frames = stack(6);
        QCOMPARE(frames.row(point), row);
        QCOMPARE(frames.gap(point), gap);
    }

    void emptyTableHasNoRowAndNoGap()
    {
        const RowFrames frames;
        QCOMPARE(frames.row(QPointF(0, 0)), Index());
        QCOMPARE(frames.gap(QPointF(0, 0)), Index());
        QCOMPARE(frames.frame(0), std::optional<QRectF>());
    }

    void equallyNearRowsTheLowerIndexWins()
    {
        // Rows 1 and 3 with a hole between; y = 50 is 20 from both centres.
        RowFrames frames;
        // Row 3 is entered before row 1, so the lower index has to win by its value and not by
        // being added first. The point is below row 1's centre at 30, which makes the gap 2.
        frames.frames[3] = QRectF(0, 60, 100, 20);
        frames.frames[1] = QRectF(0, 20, 100, 20);
        QCOMPARE(frames.row(QPointF(50, 50)), Index(1));
        QCOMPARE(frames.gap(QPointF(50, 50)), Index(2));
    }

    void aLaterReportOfTheSameRowWins()
    {
        RowFrames::Table table{{0, QRectF(0, 0, 100, 20)}, {1, QRectF(0, 20, 100, 20)}};
        // Row 1 is in both tables and takes the new frame, row 0 is only in the old one and stays,
        // row 2 is added: three entries.
        RowFrames::merge(table, {{1, QRectF(0, 30, 100, 25)}, {2, QRectF(0, 55, 100, 20)}});
        QCOMPARE(table.size(), std::size_t(3));
        QCOMPARE(table.at(1), QRectF(0, 30, 100, 25));
        QCOMPARE(table.at(0), QRectF(0, 0, 100, 20));
    }

    void indexAfterMove_data()
    {
        QTest::addColumn<Moving>("moving");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QList<int>>("after"); // the new index of rows 0…5
        // The gap is counted in the list before the move. Rows 1 and 3 go before old row 5, giving
        // the order 0, 2, 4, 1, 3, 5; row 1 is then at index 3 and row 3 at index 4.
        QTest::newRow("two rows to the end gap") << Moving{1, 3} << 5 << QList<int>{0, 3, 1, 4, 2, 5};
        QTest::newRow("past the last row") << Moving{1, 3} << 6 << QList<int>{0, 4, 1, 5, 2, 3};
        QTest::newRow("a block to the top") << Moving{2, 3} << 0 << QList<int>{2, 3, 0, 1, 4, 5};
        QTest::newRow("gap inside the block") << Moving{2, 3} << 3 << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("gap at the block's start") << Moving{2, 3} << 2 << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("one row down by one") << Moving{0} << 2 << QList<int>{1, 0, 2, 3, 4, 5};
        // Gap 3 lies between rows 2 and 3, so the new order is 1, 2, 0, 5, 3, 4. The moved rows
        // close up and keep their relative order.
        QTest::newRow("scattered rows to the middle") << Moving{0, 5} << 3 << QList<int>{2, 0, 1, 4, 5, 3};
        QTest::newRow("nothing moving") << Moving{} << 4 << QList<int>{0, 1, 2, 3, 4, 5};
    }

    void indexAfterMove()
    {
        QFETCH(Moving, moving);
        QFETCH(int, gap);
        QFETCH(QList<int>, after);
        QList<int> got;
        // The function maps one row at a time and is not told the row count; the length of the
        // expected list sets how many rows are asked for.
        for (int row = 0; row < after.size(); ++row)
            got << RowFrames::indexAfterMove(row, moving, gap);
        QCOMPARE(got, after);
        // Every row lands on its own place.
        QCOMPARE(QSet<int>(got.begin(), got.end()).size(), int(after.size()));
    }
};

QTEST_MAIN(tst_RowFrames)
#include "tst_RowFrames.moc"
