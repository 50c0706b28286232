// The drag-to-reorder model: begin, tracking the pointer, the gap, the drop
// with its residual offset and landing mark; and the spring of drag animations.
#include <ServiceKit/SlideGrid/PanelReorder.h>
#include <ServiceKit/SlideGrid/SpringCurve.h>

#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using Frames = QHash<QString, QRectF>;
using Order = std::optional<QStringList>;

// The aliases matter here: written out, the comma inside the QHash type would split the macro's
// argument in two. Declaring the types lets them be used as test data columns.
Q_DECLARE_METATYPE(Frames)
Q_DECLARE_METATYPE(Order)

namespace {

// Items 40 high, stacked 10 apart from y 0, in the given order.
Frames stacked(const QStringList& ids)
{
    // Item i covers y from 50i to 50i + 40 with its middle at 50i + 20. For a, b and c the middles
    // are 20, 70 and 120, the numbers behind the gaps expected below.
    Frames frames;
    for (qsizetype i = 0; i < ids.size(); ++i)
        frames.insert(ids.at(i), QRectF(0, i * 50, 100, 40));
    return frames;
}

} // namespace

class tst_PanelReorder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drops_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<QString>("dragged");
        // The distance the pointer moves after begin(), not a position. The gap column counts
        // places in the full order with the dragged item still in it, so gap 2 of a, b, c lies
        // between b and c.
        QTest::addColumn<double>("pointer");
        QTest::addColumn<int>("gap");
        QTest::addColumn<Order>("result");
        const QStringList abc{"a", "b", "c"};
        // The middle of a goes from 20 to 75, past b's at 70 but short of c's at 120, so the gap
        // is 2. Taking a out and putting it back there gives b, a, c.
        QTest::newRow("a down past b's middle")
            << abc << stacked(abc) << "a" << 55.0 << 2 << Order(QStringList{"b", "a", "c"});
        // The middle of c goes from 120 to 15, above a's at 20, so the gap is the very first
        // place.
        QTest::newRow("c up above a's middle")
            << abc << stacked(abc) << "c" << -105.0 << 0 << Order(QStringList{"c", "a", "b"});
        // The middle of b only gets from 70 to 90, short of c's at 120. Gap 2 is the place right
        // behind b itself, so the order stays the same and end() reports no new one.
        QTest::newRow("not past a neighbour's middle") << abc << stacked(abc) << "b" << 20.0 << 2 << Order();
        // Only music and message have frames. Passing message gives gap 4, its place 3 in the full
        // order plus one, not 2 as counted among the shown items. The hidden clock and status
        // therefore keep their places around it.
        QTest::newRow("hidden items keep their places")
            << QStringList{"music", "clock", "status", "message", "captions"}
            << Frames{{"music", QRectF(0, 0, 100, 40)}, {"message", QRectF(0, 50, 100, 40)}} << "music" << 55.0 << 4
            << Order(QStringList{"clock", "status", "message", "music", "captions"});
    }

    void drops()
    {
        QFETCH(QStringList, order);
        QFETCH(Frames, frames);
        QFETCH(QString, dragged);
        QFETCH(double, pointer);
        QFETCH(int, gap);
        QFETCH(Order, result);
        // Starts away from zero so that an offset taken from the pointer's position, and not from
        // its movement since begin(), would fail.
        double y = 500;
        // The model reads the pointer through this function, which refers to `y`; assigning `y`
        // moves the pointer. The spacing of 10 matches the space stacked() leaves between items.
        PanelReorder reorder(10, nullptr, [&y] { return y; });
        // The pointer's starting position is taken here, so `y` must hold its start value before
        // this call and change only afterwards.
        reorder.begin(dragged, order, frames);
        QCOMPARE(reorder.dragging(), std::optional<QString>(dragged));
        y += pointer;
        // Tracking updates the drag offset and returns the gap under the item, but does not open
        // it. The caller passes the gap to moveGap(), as below.
        const std::optional<int> tracked = reorder.track();
        QCOMPARE(tracked, std::optional<int>(gap));
        QCOMPARE(reorder.dragOffset(), pointer);
        QCOMPARE(reorder.offset(dragged), pointer);
        reorder.moveGap(*tracked);
        // offsets() covers the items that make room. During the drag the dragged item's own shift
        // comes from offset() or dragOffset() instead.
        QVERIFY(!reorder.offsets().contains(dragged));
        QCOMPARE(reorder.end(), result);
        QVERIFY(!reorder.dragging());
        // The landing mark is set only when the drop changed the order; an item let go in its own
        // place gets none.
        QCOMPARE(reorder.landed(), result ? std::optional<QString>(dragged) : std::nullopt);
        QCOMPARE(reorder.offsets().keys(), QStringList{dragged}); // only the residual remains
    }

    void gapRestacksTheOthers()
    {
        double y = 0;
        PanelReorder reorder(10, nullptr, [&y] { return y; });
        const QStringList abc{"a", "b", "c"};
        reorder.begin("a", abc, stacked(abc));
        QSignalSpy spy(&reorder, &PanelReorder::offsetsChanged);
        y = 60;
        reorder.moveGap(*reorder.track());
        // With a lifted out, b moves up by a's height of 40 plus the spacing of 10. The unmoved c
        // is still listed, with an offset of 0.
        QCOMPARE(reorder.offsets(), (QHash<QString, double>{{"b", -50}, {"c", 0}}));
        reorder.moveGap(2);
        // The single signal covers track(), the first moveGap() and the repeated moveGap(2), so
        // naming the gap that is already open must not signal again.
        QCOMPARE(spy.count(), 1);
        // Released 60 down while its slot is 50 down: 10 left to glide.
        QCOMPARE(reorder.end(), Order(QStringList{"b", "a", "c"}));
        QCOMPARE(reorder.offsets(), (QHash<QString, double>{{"a", 10}}));
    }

    void releaseWithoutAGapChangesNothing()
    {
        double y = 0;
        PanelReorder reorder(10, nullptr, [&y] { return y; });
        const QStringList abc{"a", "b", "c"};
        reorder.begin("b", abc, stacked(abc));
        y = 7;
        // The returned gap is dropped on purpose: without moveGap() no gap opens, so end() has no
        // new order. The 7 the item was moved stay as its residual offset, to glide back from.
        reorder.track();
        QCOMPARE(reorder.end(), Order());
        QCOMPARE(reorder.offsets(), (QHash<QString, double>{{"b", 7}}));
        QVERIFY(!reorder.landed());
    }

    void withoutAFrameNothingStarts()
    {
        PanelReorder reorder(10, nullptr, [] { return 0.0; });
        // x is in the order but has no frame, so there is nothing to measure and begin() refuses.
        // The calls that follow must all cope with no drag being under way.
        reorder.begin("x", {"a", "x"}, stacked({"a"}));
        QVERIFY(!reorder.dragging());
        QCOMPARE(reorder.track(), std::optional<int>());
        reorder.moveGap(0);
        QVERIFY(reorder.offsets().isEmpty());
        QCOMPARE(reorder.end(), Order());
    }

    void pureArithmetic()
    {
        // With no items the only gap is 0, wherever the point lies.
        QCOMPARE(PanelReorder::gapIndex({}, {}, 100), 0);
        // An id that is not in the list leaves the list unchanged instead of being inserted.
        QCOMPARE(PanelReorder::moved({"a", "b"}, "z", 0), (QStringList{"a", "b"}));
        // A gap beyond the end counts as the end: a is taken out and appended behind c.
        QCOMPARE(PanelReorder::moved({"a", "b", "c"}, "a", 99), (QStringList{"b", "c", "a"}));
        // Spacing 0 and touching rows restack onto themselves.
        const Frames rows{{"a", QRectF(0, 0, 10, 30)}, {"b", QRectF(0, 30, 10, 30)}};
        QCOMPARE(PanelReorder::stackedOffsets({"a", "b"}, rows, 0), (QHash<QString, double>{{"a", 0}, {"b", 0}}));
        // An id without a frame is left out of the result and not given a zero offset.
        QVERIFY(PanelReorder::stackedOffsets({"z"}, rows, 0).isEmpty());
    }

    void landedMarkLastsForTheLatestDrop()
    {
        double y = 0;
        PanelReorder reorder(10, nullptr, [&y] { return y; });
        const QStringList abc{"a", "b", "c"};
        // One full drag on the shared model. `y` goes back to 0 before begin() so that `by` is the
        // whole movement. For c and -90 the middle lands at 30, between a's 20 and b's 70, which
        // still changes the order.
        auto drop = [&](const QString& id, double by) {
            y = 0;
            reorder.begin(id, abc, stacked(abc));
            y = by;
            reorder.moveGap(*reorder.track());
            return reorder.end();
        };
        QVERIFY(drop("a", 60));
        // Leaves the first mark's timer still pending when the second drop starts; it then runs
        // out during the second wait.
        QTest::qWait(700);
        QVERIFY(drop("c", -90)); // a new begin cleared the old mark; this one lands
        QCOMPARE(reorder.landed(), std::optional<QString>("c"));
        QTest::qWait(700); // the first drop's timer has fired
        QCOMPARE(reorder.landed(), std::optional<QString>("c"));
        // The mark on c is already about 700 ms old here, so this allows it roughly 1900 ms in
        // all. The check repeats until it holds and does not sleep for the full time.
        QTRY_VERIFY_WITH_TIMEOUT(!reorder.landed(), 1200);
    }

    void spring()
    {
        const SpringCurve curve = SpringCurve::dragging();
        QCOMPARE(curve.value(0), 0.0);
        // Underdamped: it passes its end once, then settles.
        double peak = 0;
        // Samples the first second in steps of a millisecond. The peak has to lie above 1, which
        // shows the overshoot, but by less than one percent.
        for (double t = 0; t < 1; t += 0.001)
            peak = std::max(peak, curve.value(t));
        QVERIFY(peak > 1 && peak < 1.01);
        // settleSeconds() promises more than one crossing of the end value: from that time on,
        // each sample must stay within 0.001 of it.
        for (double t = curve.settleSeconds(); t < 2; t += 0.001)
            QVERIFY(std::abs(1 - curve.value(t)) <= 0.001);
        QVERIFY(curve.durationMs() > 250 && curve.durationMs() < 600);
        const QEasingCurve easing = SpringCurve::draggingEasing();
        // The easing must hit 0 and 1 exactly, although the spring itself is merely within 0.001
        // of its end at the settle time. Otherwise an animation would stop slightly off its
        // target.
        QCOMPARE(easing.valueForProgress(0), 0.0);
        QCOMPARE(easing.valueForProgress(1), 1.0);
        // Progress p stands for the time p * settleSeconds(). The tolerance of 0.01 leaves room
        // for an easing that approximates the spring.
        for (double p = 0.05; p < 1; p += 0.05)
            QVERIFY(std::abs(easing.valueForProgress(p) - curve.value(p * curve.settleSeconds())) < 0.01);

        // Critically damped and degenerate springs still end.
        QVERIFY(std::abs(1 - SpringCurve(0.3, 1).value(SpringCurve(0.3, 1).settleSeconds())) <= 0.001);
        // A zero or negative parameter can turn a settle time into infinity or NaN; isfinite()
        // rejects both.
        const SpringCurve broken(0, -1);
        QVERIFY(std::isfinite(broken.settleSeconds()));
        QCOMPARE(SpringCurve::droppingEasing().valueForProgress(1), 1.0);
        // The dropping curve covers more than nine tenths of the way in the first half of its
        // time.
        QVERIFY(SpringCurve::droppingEasing().valueForProgress(0.5) > 0.9);
    }
};

QTEST_MAIN(tst_PanelReorder)
#include "tst_PanelReorder.moc"
