// Drag reflow: the flat order of slots, the grouped preview through the grid
// layout (settling, returning to the start, vanishing groups), the landing
// offsets and the landing highlight.
#include <ServiceKit/SlideGrid/SlideReflow.h>

#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using GridReflowLayout::Group;

namespace {

// Four slides of "a" and two of "b" in the worked grid (3 columns of 200 × 113,
// headers 24 high), slide 0 drawn at (100, 50) in the grid: local + (90, -4).
SlideReflow::Plan plan(bool secondNamed = false)
{
    return SlideReflow::Plan{{Group{"a", true, {0, 1, 2, 3}}, Group{"b", secondNamed, {4, 5}}},
                             GridReflowLayout::Metrics{3, QSizeF(200, 113), true, {}, 24},
                             0,
                             QRectF(100, 50, 200, 113)};
}

const QPointF origin(90, -4);

QPointF grid(double x, double y)
{
    return QPointF(x, y) + origin;
}

} // namespace

class tst_SlideReflow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QList<int>>("landing");
        QTest::newRow("to the front") << 5 << QList<int>{1, 3} << 0 << QList<int>{1, 3, 0, 2, 4} << QList<int>{0, 1};
        QTest::newRow("to the end") << 5 << QList<int>{1, 3} << 5 << QList<int>{0, 2, 4, 1, 3} << QList<int>{3, 4};
        QTest::newRow("out of range picks change nothing")
            << 5 << QList<int>{7} << 2 << QList<int>{0, 1, 2, 3, 4} << QList<int>{};
        QTest::newRow("unordered picks land ascending")
            << 5 << QList<int>{3, 1} << 2 << QList<int>{0, 1, 3, 2, 4} << QList<int>{1, 2};
        QTest::newRow("gap past the end") << 3 << QList<int>{0} << 9 << QList<int>{1, 2, 0} << QList<int>{2};
    }

    void order()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, picked);
        QFETCH(int, gap);
        QFETCH(QList<int>, order);
        QFETCH(QList<int>, landing);
        QCOMPARE(SlideReflow::order(count, picked, gap), order);
        QCOMPARE(SlideReflow::landingPositions(count, picked, gap), landing);
    }

    void flatMoveComputesARepeatedGapOnce()
    {
        SlideFrameStore::Frames frames;
        for (int i = 0; i < 5; ++i)
            frames.insert(SlideKey{std::nullopt, i}, QRectF(i * 100, 0, 90, 50));
        SlideReflow reflow;
        reflow.moveGap(0, 5); // before a drag: nothing
        QVERIFY(reflow.offsets().isEmpty());

        reflow.begin(frames, std::nullopt, {1, 3}, std::nullopt);
        QCOMPARE(reflow.hidden(), (QSet<int>{1, 3}));
        QSignalSpy spy(&reflow, &SlideReflow::offsetsChanged);
        reflow.moveGap(0, 5);
        // Slides 0 and 2 take the slots of positions 2 and 3; picked slides and
        // slide 4, which keeps its slot, get no offset.
        const SlideReflow::Offsets expected{{0, QSizeF(200, 0)}, {2, QSizeF(100, 0)}};
        QCOMPARE(reflow.offsets(), expected);
        reflow.moveGap(0, 5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(reflow.grabOffsets({1, 9}, QPointF(130, 20)), (SlideReflow::Offsets{{1, QSizeF(30, 20)}}));
        reflow.moveGap(std::nullopt, 5);
        QVERIFY(reflow.offsets().isEmpty());
        QCOMPARE(spy.count(), 2);
    }

    void groupedMoveWithoutAPlanDoesNothing()
    {
        SlideReflow reflow;
        QVERIFY(!reflow.moveGroup(QPointF(200, 100)));
        reflow.begin({}, std::nullopt, {5}, std::nullopt);
        QVERIFY(!reflow.moveGroup(QPointF(200, 100)));
        SlideReflow::Plan lost = plan();
        lost.anchorIndex = 42; // not laid out: no grouped drag
        reflow.begin({}, std::nullopt, {5}, lost);
        QVERIFY(!reflow.laid());
        QVERIFY(!reflow.moveGroup(grid(250, 100)));
        QVERIFY(reflow.offsets().isEmpty());
    }

    void previewAndLanding()
    {
        SlideReflow reflow;
        reflow.begin({}, std::nullopt, {5}, plan());
        QVERIFY(reflow.laid());
        QCOMPARE(reflow.laid()->origin, origin);
        QCOMPARE(reflow.blocks().keys(), QList<QString>{"a"}); // unnamed "b" has no block

        QVERIFY(reflow.moveGroup(grid(250, 100))); // before slide 1
        QCOMPARE(reflow.target(), std::optional(GridReflowLayout::Target{1, "a"}));
        const SlideReflow::Offsets expected{{1, QSizeF(214, 0)}, {2, QSizeF(-428, 127)}, {3, QSizeF(214, 0)}};
        QCOMPARE(reflow.offsets(), expected);
        QVERIFY(reflow.headerOffsets().isEmpty());
        QCOMPARE(reflow.tailOffset(), 0.0);

        // Farther than the settle distance but still the same insertion point.
        QVERIFY(!reflow.moveGroup(grid(260, 140)));

        const auto [positions, offsets] = reflow.groupLanding(QPointF(500, 500));
        QCOMPARE(positions, QList<int>{1});
        // Slide 5 would sit at (224, 54) locally, (314, 50) in the grid.
        QCOMPARE(offsets, (SlideReflow::Offsets{{1, QSizeF(186, 450)}}));
        QVERIFY(reflow.groupLanding(std::nullopt).second.isEmpty());
    }

    void wobbleOnABoundaryChangesThePreviewOnce()
    {
        SlideReflow reflow;
        reflow.begin({}, std::nullopt, {5}, plan());
        QSignalSpy spy(&reflow, &SlideReflow::offsetsChanged);
        QVERIFY(reflow.moveGroup(grid(112, 100))); // right of slide 0's centre: gap 1
        for (int i = 0; i < 6; ++i) {
            QVERIFY(!reflow.moveGroup(grid(i % 2 ? 112 : 100, 100)));
        }
        QCOMPARE(reflow.target()->gap, 1);
        QCOMPARE(spy.count(), 1);
        QVERIFY(reflow.moveGroup(grid(80, 100))); // 32 points on: now it settles at gap 0
        QCOMPARE(reflow.target()->gap, 0);
    }

    void lastSlideOutOfAnUnnamedGroupVanishes()
    {
        SlideReflow reflow;
        reflow.begin({}, std::nullopt, {4, 5}, plan());
        QVERIFY(reflow.moveGroup(grid(250, 100)));
        QCOMPARE(reflow.vanishing(), QSet<QString>{"b"});
        QCOMPARE(reflow.preview()->size(), 1);
        // The grid loses b's header, gap and row.
        QCOMPARE(reflow.tailOffset(), -189.0);
    }

    void backToTheStartClearsThePreview()
    {
        SlideReflow reflow;
        reflow.begin({}, std::nullopt, {5}, plan());
        QVERIFY(reflow.moveGroup(grid(250, 100)));
        QVERIFY(!reflow.offsets().isEmpty());
        // Right of slide 4 in b's row: where slide 5 came from.
        QVERIFY(reflow.moveGroup(grid(300, 420)));
        QVERIFY(!reflow.preview());
        QVERIFY(!reflow.target());
        QVERIFY(reflow.offsets().isEmpty());
        QVERIFY(reflow.headerOffsets().isEmpty());
        QVERIFY(reflow.vanishing().isEmpty());
        QCOMPARE(reflow.tailOffset(), 0.0);
        QCOMPARE(reflow.groupLanding(QPointF(0, 0)), (std::pair<QList<int>, SlideReflow::Offsets>()));
    }

    void namedGroupNeverVanishes()
    {
        SlideReflow reflow;
        reflow.begin({}, std::nullopt, {4, 5}, plan(true));
        QVERIFY(reflow.moveGroup(grid(250, 100)));
        QVERIFY(reflow.vanishing().isEmpty());
        QCOMPARE(reflow.blocks().size(), 2);
        QCOMPARE(reflow.preview()->last().slides, QList<int>{});
    }

    void landingHighlightClearsOnceAfterTheLastLanding()
    {
        SlideReflow reflow;
        QSignalSpy spy(&reflow, &SlideReflow::landedChanged);
        reflow.begin({}, std::nullopt, {0}, std::nullopt);
        reflow.land({{0, QSizeF(5, 5)}}, {0});
        QCOMPARE(reflow.offsets(), (SlideReflow::Offsets{{0, QSizeF(5, 5)}}));
        QVERIFY(reflow.hidden().isEmpty());
        QTest::qWait(600);
        reflow.land({}, {2});
        reflow.reset();    // keeps the glow until its own clear
        QTest::qWait(800); // the first landing's clear has passed
        QCOMPARE(reflow.landed(), QSet<int>{2});
        QTRY_VERIFY_WITH_TIMEOUT(reflow.landed().isEmpty(), 1500);
        QCOMPARE(spy.count(), 3); // {0}, {2}, empty
    }

    void newDragEndsTheGlow()
    {
        SlideReflow reflow;
        reflow.land({}, {3});
        reflow.begin({}, std::nullopt, {1}, std::nullopt);
        QVERIFY(reflow.landed().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SlideReflow)
#include "tst_SlideReflow.moc"
