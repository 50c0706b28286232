// The grid's selection, cell frames and marquee: the click rules, the song
// identity, look-ups on edges and in gaps, and a marquee replacing the selection.
#include <ServiceKit/SlideGrid/GridGeometry.h>
#include <ServiceKit/SlideGrid/SlideFrameStore.h>
#include <ServiceKit/SlideGrid/SlideMarquee.h>
#include <ServiceKit/SlideGrid/SlideSelection.h>

#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using Indices = QList<int>;
using Anchor = std::optional<int>;
using Key = std::optional<SlideKey>;

// Qt Test keeps table cells as metatype values, so addColumn and QFETCH need this type declared,
// at global scope and ahead of its first use.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QSet<int> setOf(const Indices& list)
{
    return QSet<int>(list.cbegin(), list.cend());
}

// One row of four 100 × 60 cells of the open song, 14 points apart, starting at
// (10, 10); one cell of running-order song 2 below them.
SlideFrameStore row()
{
    SlideFrameStore store;
    // The step of 114 is 100 of width plus the gap of 14, so the cells cover x 10–110, 124–224,
    // 238–338 and 352–452, with y 10–70 throughout.
    for (int i = 0; i < 4; ++i)
        store.frames.insert(SlideKey{std::nullopt, i}, QRectF(10 + i * 114, 10, 100, 60));
    // Shares index 0 and its x range with the open song's first cell, so the song part of the key
    // has to tell them apart; it covers y 100–160.
    store.frames.insert(SlideKey{2, 0}, QRectF(10, 100, 100, 60));
    return store;
}

} // namespace

class tst_SlideSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first two columns set the state, the next three describe the click, and the rest is the
    // outcome; goesLive is what click() returns, true for the plain click alone.
    void clicks_data()
    {
        QTest::addColumn<Indices>("before");
        QTest::addColumn<Anchor>("anchorBefore");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("command");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<Indices>("after");
        QTest::addColumn<Anchor>("anchorAfter");
        QTest::addColumn<bool>("goesLive");
        QTest::newRow("plain click selects only it")
            << Indices{1, 2} << Anchor(1) << 5 << false << false << Indices{5} << Anchor(5) << true;
        QTest::newRow("command adds") << Indices{1} << Anchor(1) << 3 << true << false << Indices{1, 3} << Anchor(3)
                                      << false;
        // The anchor may name a slide that isn't selected: taking out 4 leaves the set empty, yet
        // a later Shift-click would still extend from 4.
        QTest::newRow("command on the only one empties, anchor stays on it")
            << Indices{4} << Anchor(4) << 4 << true << false << Indices{} << Anchor(4) << false;
        // Command outranks Shift: a range from anchor 1 would give 1, 2, 3, 4, but here 4 alone is
        // added and the anchor moves there.
        QTest::newRow("command-shift toggles, never extends")
            << Indices{1} << Anchor(1) << 4 << true << true << Indices{1, 4} << Anchor(4) << false;
        QTest::newRow("shift without anchor selects just it")
            << Indices{} << Anchor() << 3 << false << true << Indices{3} << Anchor(3) << false;
        // Ranges hold both ends whichever way they run, and the anchor stays put, so a further
        // Shift-click pivots on 5 again, not on 2.
        QTest::newRow("shift backwards from anchor 5")
            << Indices{5} << Anchor(5) << 2 << false << true << Indices{2, 3, 4, 5} << Anchor(5) << false;
        // Neither 0 nor 9 lies between anchor 1 and index 3, so both go; the anchor needs no place
        // in the earlier selection.
        QTest::newRow("shift forwards replaces the old range")
            << Indices{0, 9} << Anchor(1) << 3 << false << true << Indices{1, 2, 3} << Anchor(1) << false;
    }

    void clicks()
    {
        QFETCH(Indices, before);
        QFETCH(Anchor, anchorBefore);
        QFETCH(int, index);
        QFETCH(bool, command);
        QFETCH(bool, shift);
        QFETCH(Indices, after);
        QFETCH(Anchor, anchorAfter);
        QFETCH(bool, goesLive);
        SlideSelection selection;
        selection.setIndices(setOf(before));
        selection.setAnchor(anchorBefore);
        QCOMPARE(selection.click(index, command, shift), goesLive);
        QCOMPARE(selection.indices(), setOf(after));
        QCOMPARE(selection.anchor(), anchorAfter);
    }

    void equalAssignmentNotifiesNobody()
    {
        SlideSelection selection;
        QSignalSpy spy(&selection, &SlideSelection::indicesChanged);
        selection.setIndices({1, 2});
        selection.setIndices({2, 1});
        selection.click(1, false, false);
        selection.click(1, false, false);
        // Two changes count: empty to {1, 2}, then the first click to {1}. The reordered {2, 1} is
        // the same set, and the second click finds {1} already there.
        QCOMPARE(spy.count(), 2);
    }

    void songID_data()
    {
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<std::optional<QString>>("next");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same identity") << std::optional<QString>("a") << std::optional<QString>("a") << false;
        QTest::newRow("absent when absent") << std::optional<QString>() << std::optional<QString>() << false;
        QTest::newRow("another song") << std::optional<QString>("a") << std::optional<QString>("b") << true;
        QTest::newRow("song closed") << std::optional<QString>("a") << std::optional<QString>() << true;
        // An absent id and an empty one are different identities, so reading null as "" would miss
        // this change.
        QTest::newRow("empty text is an identity") << std::optional<QString>() << std::optional<QString>("") << true;
    }

    void songID()
    {
        QFETCH(std::optional<QString>, current);
        QFETCH(std::optional<QString>, next);
        QFETCH(bool, changed);
        SlideSelection selection;
        // The id goes in first: a change of identity clears indices and anchor, so setting them
        // beforehand would lose them in the rows starting from "a".
        selection.setSongID(current);
        selection.setIndices({3, 4});
        selection.setAnchor(3);
        QCOMPARE(selection.setSongID(next), changed);
        QCOMPARE(selection.songID(), next);
        QCOMPARE(selection.indices(), changed ? QSet<int>() : (QSet<int>{3, 4}));
        QCOMPARE(selection.anchor(), changed ? Anchor() : Anchor(3));
    }

    // Cells include their minimum edges and exclude their maximum ones, so a point would belong to
    // one cell at most even if two touched.
    void frameLookups_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<Key>("key");
        QTest::newRow("inside the first cell") << QPointF(50, 40) << Key(SlideKey{std::nullopt, 0});
        QTest::newRow("minimum corner is inside") << QPointF(124, 10) << Key(SlideKey{std::nullopt, 1});
        QTest::newRow("maximum x edge is outside") << QPointF(110, 40) << Key();
        QTest::newRow("maximum y edge is outside") << QPointF(50, 70) << Key();
        QTest::newRow("gap between two cells") << QPointF(117, 40) << Key();
        QTest::newRow("cell of a running-order song") << QPointF(20, 120) << Key(SlideKey{2, 0});
        QTest::newRow("above every cell") << QPointF(50, 0) << Key();
    }

    void frameLookups()
    {
        QFETCH(QPointF, point);
        QFETCH(Key, key);
        QCOMPARE(row().key(point), key);
    }

    void cellsOfOneSongOnly()
    {
        const SlideFrameStore store = row();
        const QHash<int, QRectF> open = store.cells(std::nullopt);
        QCOMPARE(open.size(), 4);
        QCOMPARE(open.value(3), QRectF(352, 10, 100, 60));
        const QHash<int, QRectF> second = store.cells(2);
        QCOMPARE(second.keys(), QList<int>{0});
        QVERIFY(store.cells(7).isEmpty());
        QCOMPARE(store.frame(SlideKey{2, 0}), std::optional<QRectF>(QRectF(10, 100, 100, 60)));
        QCOMPARE(store.frame(SlideKey{std::nullopt, 9}), std::optional<QRectF>());
    }

    // Two rectangles with area must share area to meet, but one without width or height also
    // counts when it lies on an edge. This lets a band that is still a line or a point select
    // something.
    void intersections_data()
    {
        QTest::addColumn<QRectF>("a");
        QTest::addColumn<QRectF>("b");
        QTest::addColumn<bool>("meet");
        QTest::newRow("overlap") << QRectF(0, 0, 10, 10) << QRectF(5, 5, 10, 10) << true;
        QTest::newRow("touching edges") << QRectF(0, 0, 10, 10) << QRectF(10, 0, 10, 10) << false;
        QTest::newRow("zero-width inside") << QRectF(5, 2, 0, 3) << QRectF(0, 0, 10, 10) << true;
        QTest::newRow("zero-size point inside") << QRectF(5, 5, 0, 0) << QRectF(0, 0, 10, 10) << true;
        QTest::newRow("zero-width on the edge") << QRectF(10, 2, 0, 3) << QRectF(0, 0, 10, 10) << true;
        QTest::newRow("zero-width apart") << QRectF(11, 2, 0, 3) << QRectF(0, 0, 10, 10) << false;
        // Normalised, the first rectangle runs from 5 to 15 on both axes and overlaps the 0–6
        // square between 5 and 6.
        QTest::newRow("negative size is normalised") << QRectF(15, 15, -10, -10) << QRectF(0, 0, 6, 6) << true;
    }

    void intersections()
    {
        QFETCH(QRectF, a);
        QFETCH(QRectF, b);
        QFETCH(bool, meet);
        QCOMPARE(GridGeometry::intersects(a, b), meet);
        QCOMPARE(GridGeometry::intersects(b, a), meet);
    }

    void marqueeReplacesSelectionAndClearsLostAnchor()
    {
        const SlideFrameStore store = row();
        SlideSelection selection;
        selection.setIndices({0, 3});
        selection.setAnchor(0);
        SlideMarquee marquee;
        QSignalSpy rects(&marquee, &SlideMarquee::rectChanged);
        const QPointF start(240, 5); // above cell 2, in no cell
        // The first change() opens the marquee even without movement and replaces the selection at
        // once: a zero-size band at y 5 reaches no cell, so {0, 3} and anchor 0 both go.
        QCOMPARE(marquee.change(start, QPointF(240, 5), store, std::nullopt, selection), SlideMarquee::Step::started);
        QCOMPARE(marquee.rect(), std::optional<QRectF>(QRectF(240, 5, 0, 0)));
        QCOMPARE(selection.indices(), QSet<int>()); // a band that reaches no cell
        QCOMPARE(selection.anchor(), Anchor());
        QCOMPARE(rects.count(), 1);

        // Dragging left and down crosses part of cells 1 and 2: both selected,
        // the earlier selection gone.
        QCOMPARE(marquee.change(start, QPointF(200, 20), store, std::nullopt, selection), SlideMarquee::Step::moved);
        // The drag ran leftwards, yet the rectangle has positive size: x 200–240, y 5–20. That
        // reaches cell 1, which ends at 224, and cell 2, which starts at 238.
        QCOMPARE(marquee.rect(), std::optional<QRectF>(QRectF(200, 5, 40, 15)));
        QCOMPARE(selection.indices(), (QSet<int>{1, 2}));
        selection.setAnchor(2);
        // A zero-width band down the middle of cell 1 still selects it.
        QCOMPARE(marquee.change(start, QPointF(240, 5), store, std::nullopt, selection), SlideMarquee::Step::moved);
        // A new start point doesn't restart a marquee that hasn't been ended, hence moved, but the
        // band is drawn from it. Had x 240 been kept, the band would cover 180–240 and take in
        // cell 2 as well.
        QCOMPARE(marquee.change(QPointF(180, 5), QPointF(180, 50), store, std::nullopt, selection),
                 SlideMarquee::Step::moved);
        QCOMPARE(selection.indices(), QSet<int>{1});
        QCOMPARE(selection.anchor(), Anchor());
        // A Shift-click after the anchor was lost selects just the clicked slide.
        selection.click(3, false, true);
        QCOMPARE(selection.indices(), QSet<int>{3});

        // Ending clears the band and its origin but leaves the selection alone.
        marquee.end();
        QCOMPARE(marquee.rect(), std::optional<QRectF>());
        QCOMPARE(marquee.origin(), std::optional<QPointF>());
        QCOMPARE(selection.indices(), QSet<int>{3});
    }

    void marqueeStartingOnACellIsNoMarquee()
    {
        const SlideFrameStore store = row();
        SlideSelection selection;
        selection.setIndices({2});
        SlideMarquee marquee;
        // The start lies in cell 0, so nothing begins and the selection stays, though a band to x
        // 400 would have crossed the four cells.
        QCOMPARE(marquee.change(QPointF(50, 40), QPointF(400, 60), store, std::nullopt, selection),
                 SlideMarquee::Step::none);
        QCOMPARE(marquee.rect(), std::optional<QRectF>());
        QCOMPARE(selection.indices(), QSet<int>{2});
    }

    void marqueeSelectsOnlyTheFocusedSong()
    {
        const SlideFrameStore store = row();
        SlideSelection selection;
        SlideMarquee marquee;
        // The band covers the five cells, but with song 2 in focus its single index 0 is the
        // result; counting the open song would add 1, 2 and 3.
        marquee.change(QPointF(0, 0), QPointF(600, 200), store, 2, selection);
        QCOMPARE(selection.indices(), QSet<int>{0});
    }
};

QTEST_GUILESS_MAIN(tst_SlideSelection)
#include "tst_SlideSelection.moc"
