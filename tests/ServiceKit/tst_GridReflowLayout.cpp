// The grouped grid's placement, the insertion point under the pointer, the
// move itself and where the moved slides land; the move agrees with the live
// controller's move of the open song's slides.
#include <LiveKit/EditingFixtures.h>
#include <ServiceKit/SlideGrid/GridReflowLayout.h>

#include <QRandomGenerator>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using GridReflowLayout::Group;
using GridReflowLayout::Metrics;
using GridReflowLayout::Target;
using Groups = QList<Group>;
using OptionalTarget = std::optional<Target>;

// Tests where a grouped slide grid puts its headers, cells and blocks, which gap between slides a
// point selects, how the groups change when picked slides move there, and at which positions those
// slides land. Layouts are short strings that groups() parses and layout() prints again, so an
// expected move reads as text. The rectangles from place() feed target(), whose index and group id
// match the gap and joining arguments of apply(). The last test sends random moves through both
// apply() and a live controller and requires the same groups from each.
Q_DECLARE_METATYPE(OptionalTarget)
Q_DECLARE_METATYPE(Groups)

namespace {

// "a:0,1 B:2 c:" — a group's id, its slides; an upper-case id is named.
Groups groups(const QString& layout)
{
    Groups result;
    for (const QString& part : layout.split(u' ', Qt::SkipEmptyParts)) {
        const QString id = part.section(u':', 0, 0);
        // Each part needs an id before its colon, because at(0) requires a non-empty string.
        Group group{id, id.at(0).isUpper(), {}};
        // Skipping empty parts makes "b:" a group without slides; otherwise the empty text would
        // convert to slide 0.
        for (const QString& slide : part.section(u':', 1).split(u',', Qt::SkipEmptyParts))
            group.slides << slide.toInt();
        result << group;
    }
    return result;
}

// An empty group still prints as "c:", which lets a test tell a group that stayed empty from one
// that was removed.
QString layout(const Groups& list)
{
    QStringList parts;
    for (const Group& group : list) {
        QStringList slides;
        for (const int slide : group.slides)
            slides << QString::number(slide);
        parts << group.id + u':' + slides.join(u',');
    }
    return parts.join(u' ');
}

// The results show gaps of 14 between cells and margins of 10, so a block is 3 × 200 + 2 × 14 + 2
// × 10 = 648 wide. The map left empty here holds header heights by group id; a group without an
// entry gets the 24.
Metrics worked(bool headers = true)
{
    return Metrics{3, QSizeF(200, 113), headers, {}, 24};
}

} // namespace

class tst_GridReflowLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void workedPlacement()
    {
        // The first row starts at 8 + 24 + 22 = 54: space above the header, the header, space
        // below it. Slide 3 wraps to 54 + 113 + 14 = 181 and ends at 294. The block reaches 10
        // further, to 304, but the total height stops at 294.
        const GridReflowLayout::Placed one = GridReflowLayout::place(groups("a:0,1,2,3"), worked());
        QCOMPARE(one.headers.value("a"), QRectF(10, 8, 628, 24));
        QCOMPARE(one.cells.value(0), QRectF(10, 54, 200, 113));
        QCOMPARE(one.cells.value(1), QRectF(224, 54, 200, 113));
        QCOMPARE(one.cells.value(2), QRectF(438, 54, 200, 113));
        QCOMPARE(one.cells.value(3), QRectF(10, 181, 200, 113));
        QCOMPARE(one.blocks.value("a"), QRectF(0, 0, 648, 304));
        QCOMPARE(one.height, 294.0);

        const GridReflowLayout::Placed two = GridReflowLayout::place(groups("a:0,1,2,3 b:4"), worked());
        // The next block starts 12 below the end of the first, 304 + 12 = 316.
        QCOMPARE(two.blocks.value("b").top(), 316.0);
        QCOMPARE(two.headers.value("b").top(), 324.0);
        QCOMPARE(two.headers.size(), 2);
    }

    void placement_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<Metrics>("metrics");
        QTest::addColumn<int>("slide");
        QTest::addColumn<QRectF>("cell");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QRectF>("block");
        QTest::addColumn<double>("height");
        const Metrics none{0, QSizeF(100, 50), false, {}, 20};
        const Metrics negative{-3, QSizeF(100, 50), false, {}, 20};
        // One column makes the block 100 + 2 × 10 = 120 wide and puts slide 1 at 14 + 50 + 14 =
        // 78. Without headers a block starts level with its first cell.
        QTest::newRow("no columns is one column")
            << "a:0,1" << none << 1 << QRectF(10, 78, 100, 50) << "a" << QRectF(0, 14, 120, 124) << 128.0;
        QTest::newRow("negative columns is one column")
            << "a:0,1" << negative << 1 << QRectF(10, 78, 100, 50) << "a" << QRectF(0, 14, 120, 124) << 128.0;
        QTest::newRow("c + 1 slides make a second row")
            << "a:0,1,2,3" << worked() << 3 << QRectF(10, 181, 200, 113) << "a" << QRectF(0, 0, 648, 304) << 294.0;
        // The map gives b a header of 30, so its block is 30 + 16 = 46 high and ends at 235. Slide
        // 1 at 311 is 54 below a block top of 257, so 22 follows an empty block, not the 12 that
        // follows a filled one.
        QTest::newRow("empty group with headers: header plus 16")
            << "a:0 b: c:1" << Metrics{3, QSizeF(200, 113), true, {{"b", 30}}, 24} << 1 << QRectF(10, 311, 200, 113)
            << "b" << QRectF(0, 189, 648, 46) << 424.0;
        // Block a ends at 14 + 113 + 10 = 137. The next would start 18 lower at 155, and the empty
        // group pushes c down by another 14 to 169.
        QTest::newRow("empty group without headers: no block, 14 lower")
            << "a:0 b: c:1" << worked(false) << 1 << QRectF(10, 169, 200, 113) << "c" << QRectF(0, 169, 648, 123)
            << 282.0;
        QTest::newRow("without headers blocks are 18 apart")
            << "a:0 c:1" << worked(false) << 1 << QRectF(155, 155, 200, 113).translated(-145, 0) << "c"
            << QRectF(0, 155, 648, 123) << 268.0;
        // The block of b is 24 + 16 = 40 high and ends at 229. The total height runs to that end,
        // not 10 short of it as after a row of slides.
        QTest::newRow("last group empty ends at its header")
            << "a:0 b:" << worked() << 0 << QRectF(10, 54, 200, 113) << "b" << QRectF(0, 189, 648, 40) << 229.0;
    }

    void placement()
    {
        QFETCH(QString, layout);
        QFETCH(Metrics, metrics);
        QFETCH(int, slide);
        QFETCH(QRectF, cell);
        QFETCH(QString, group);
        QFETCH(QRectF, block);
        QFETCH(double, height);
        const GridReflowLayout::Placed placed = GridReflowLayout::place(groups(layout), metrics);
        QCOMPARE(placed.cells.value(slide), cell);
        QCOMPARE(placed.blocks.value(group), block);
        QCOMPARE(placed.height, height);
        // This holds because each row's layout has at least one group; a row without groups but
        // with headers on would fail here.
        QCOMPARE(placed.headers.isEmpty(), !metrics.showsHeaders);
    }

    void noGroupsPlaceNothing()
    {
        QCOMPARE(GridReflowLayout::place({}, worked()), GridReflowLayout::Placed());
        QVERIFY(GridReflowLayout::place(groups("a:"), worked(false)).blocks.isEmpty());
    }

    // Over the worked placement of "a:0,1,2,3 B:4,5": row one of a at y 54…167
    // (cells at x 10, 224, 438), row two at 181…294, b's header at 324…348 and
    // its row at 370…483.
    void targets_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<OptionalTarget>("target");
        // The number in a target is a gap counted over the whole song, not within its group: 4 is
        // before B's first slide, 6 is after the last of all six.
        QTest::newRow("left half of a cell inserts before it")
            << QPointF(250, 100) << QList<int>{5} << OptionalTarget(Target{1, "a"});
        QTest::newRow("exactly on the centre inserts after")
            << QPointF(324, 100) << QList<int>{5} << OptionalTarget(Target{2, "a"});
        QTest::newRow("7 points above the row still in it")
            << QPointF(250, 47) << QList<int>{5} << OptionalTarget(Target{1, "a"});
        // The point is 7 from row one's end at 167 and 7 from row two's start at 181, and the
        // upper row wins. Row two holds only slide 3 and would give 4.
        QTest::newRow("7 points below the row still in it")
            << QPointF(250, 174) << QList<int>{5} << OptionalTarget(Target{1, "a"});
        QTest::newRow("equal distance: smaller index")
            << QPointF(217, 100) << QList<int>{5} << OptionalTarget(Target{1, "a"});
        // The x of 900 is beyond the block's width of 648, yet the row still counts: past slide 3
        // means gap 3 + 1 = 4.
        QTest::newRow("right of a row past its last cell")
            << QPointF(900, 200) << QList<int>{5} << OptionalTarget(Target{4, "a"});
        // Slide 0 is under the point but is itself being moved, so slide 1 is the nearest one
        // left, and x 60 is before its centre.
        QTest::newRow("picked cells are skipped")
            << QPointF(60, 100) << QList<int>{0} << OptionalTarget(Target{1, "a"});
        QTest::newRow("header inserts before the first slide")
            << QPointF(300, 330) << QList<int>{0} << OptionalTarget(Target{4, "B"});
        // B's row ends at 483 and still catches points down to 490. The y of 492 is past that but
        // inside the block, which ends at 493, so the block answers with the gap after its last
        // slide.
        QTest::newRow("below the last row of a block appends")
            << QPointF(300, 492) << QList<int>{0} << OptionalTarget(Target{6, "B"});
        // With no unpicked slide to stand before, the same point as in the header row above gives
        // the gap after slide 5, not 4.
        QTest::newRow("header of a group whose slides are all picked")
            << QPointF(300, 330) << QList<int>{4, 5} << OptionalTarget(Target{6, "B"});
        QTest::newRow("between blocks: nothing") << QPointF(300, 310) << QList<int>{0} << OptionalTarget();
        QTest::newRow("below everything: nothing") << QPointF(300, 900) << QList<int>{0} << OptionalTarget();
    }

    void targets()
    {
        QFETCH(QPointF, point);
        QFETCH(QList<int>, picked);
        QFETCH(OptionalTarget, target);
        const Groups list = groups("a:0,1,2,3 B:4,5");
        const GridReflowLayout::Placed placed = GridReflowLayout::place(list, worked());
        QCOMPARE(GridReflowLayout::target(point.x(), point.y(), placed.cells, placed.blocks, list,
                                          QSet<int>(picked.cbegin(), picked.cend())),
                 target);
    }

    void apply_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("joining");
        QTest::addColumn<QString>("after");
        // The gap counts slides as numbered before the move, picked ones included. When no joining
        // group is given, the slide at the gap is the anchor and its group receives the picks.
        QTest::newRow("picked in no group: unchanged") << "a:0,1 b:2" << QList<int>{7} << 0 << ""
                                                       << "a:0,1 b:2";
        QTest::newRow("where they are: unchanged") << "a:0,1 b:2" << QList<int>{0} << 1 << ""
                                                   << "a:0,1 b:2";
        QTest::newRow("{5, 2} to gap 0 arrive ascending") << "a:0,1 b:2,3,4,5" << QList<int>{5, 2} << 0 << "a"
                                                          << "a:2,5,0,1 b:3,4";
        QTest::newRow("emptied unnamed group goes") << "a:0,1 b:2 c:3" << QList<int>{2} << 0 << ""
                                                    << "a:2,0,1 c:3";
        QTest::newRow("emptied named group stays") << "a:0,1 B:2 c:3" << QList<int>{2} << 0 << ""
                                                   << "a:2,0,1 B: c:3";
        // Neither group is named. The receiving a stays although it began empty, while b, emptied
        // by the move, goes.
        QTest::newRow("destination is never removed") << "a: b:0,1" << QList<int>{0, 1} << 2 << "a"
                                                      << "a:0,1";
        QTest::newRow("joining a group of all-picked slides appends there")
            << "a:0,1 b:2,3" << QList<int>{2, 3} << 4 << "b"
            << "a:0,1 b:2,3";
        QTest::newRow("all picked moved to the end of their group") << "a:0,1 b:2,3,4" << QList<int>{2} << 5 << "b"
                                                                    << "a:0,1 b:3,4,2";
        QTest::newRow("no anchor: the last group") << "a:0,1 b:2" << QList<int>{0} << 9 << ""
                                                   << "a:1 b:2,0";
        QTest::newRow("unknown joining falls back to the anchor") << "a:0,1 b:2,3" << QList<int>{0} << 3 << "zz"
                                                                  << "a:1 b:2,0,3";
        QTest::newRow("a single group left is kept") << "a:0 b:1" << QList<int>{0} << 2 << ""
                                                     << "b:1,0";
        // The anchor is slide 2, so slide 0 lands in c although the gap also borders a. The empty
        // b takes no part in the move and is dropped all the same.
        QTest::newRow("already empty unnamed groups go with a move") << "a:0,1 b: c:2" << QList<int>{0} << 2 << ""
                                                                     << "a:1 c:0,2";
    }

    void apply()
    {
        QFETCH(QString, before);
        QFETCH(QList<int>, picked);
        QFETCH(int, gap);
        QFETCH(QString, joining);
        QFETCH(QString, after);
        const Groups input = groups(before);
        const Groups output = GridReflowLayout::apply(
            input, picked, gap, joining.isEmpty() ? std::nullopt : std::optional<QString>(joining));
        // QList copies share one buffer until one of them is modified, so equal data pointers
        // below show that nothing was rebuilt.
        QCOMPARE(layout(output), after);
        if (before == after)
            QVERIFY(output.constData() == input.constData()); // the input itself, so callers see nothing changed
    }

    void landingPositions()
    {
        const Groups moved = GridReflowLayout::apply(groups("a:0,1,2,3,4"), {1, 0}, 4, std::nullopt);
        QCOMPARE(layout(moved), QStringLiteral("a:2,3,0,1,4"));
        QCOMPARE(GridReflowLayout::landingPositions(moved, {1, 0}), (QList<int>{2, 3}));
        // Across the groups the order is 3, 0, 2, 1, so slide 1 stands at 3 and slide 2 at 2.
        // Positions come back ascending, not in the order of the picks.
        QCOMPARE(GridReflowLayout::landingPositions(groups("a:3 b:0,2 c:1"), {1, 2}), (QList<int>{2, 3}));
    }

    // The preview's move and the live controller's move are one rule: over
    // random songs, picks, gaps and named destinations, both give the same groups.
    void agreesWithTheLiveMove()
    {
        // The fixed seed repeats the same rounds on each run. Adding, removing or reordering a
        // draw changes the songs and moves that follow it.
        QRandomGenerator random(39);
        for (int round = 0; round < 40; ++round) {
            QList<SlideGroupPtr> songGroups;
            Groups plan;
            int next = 0;
            const int groupCount = 1 + random.bounded(4);
            for (int g = 0; g < groupCount; ++g) {
                const QString id = QStringLiteral("g%1").arg(g);
                const bool named = random.bounded(2) == 1;
                QList<SlidePtr> slides;
                Group group{id, named, {}};
                for (int s = random.bounded(4); s > 0; --s) {
                    // The slide's number is its first argument, so the live document can be
                    // spelled with the same numbers as the plan.
                    slides << std::make_shared<Slide>(QString::number(next), QString(), QString(), QString(), true,
                                                      RVColor::black, std::nullopt, QList<SlideElement>{});
                    group.slides << next++;
                }
                songGroups << std::make_shared<SlideGroup>(id, named ? QStringLiteral("이름") : QString(),
                                                           RVColor::clear, slides);
                plan << group;
            }
            // A song without slides has nothing to pick, and bounded(next) below needs a positive
            // limit.
            if (next == 0)
                continue;
            QList<int> picked;
            for (int s = 0; s < next; ++s) {
                if (random.bounded(3) == 0)
                    picked << s;
            }
            if (picked.isEmpty())
                picked << random.bounded(next);
            // The gap runs from 0 to next + 1, so it also covers the end of the song and one step
            // past it.
            const int gap = random.bounded(next + 2);
            // The result runs from -1 to the last group; -1 means no named destination, passed as
            // nullopt to apply() and as nullptr to the live move.
            const int joiningIndex = random.bounded(groupCount + 1) - 1;
            const std::optional<QString> joining =
                joiningIndex < 0 ? std::nullopt : std::optional<QString>(plan.at(joiningIndex).id);

            const auto song = std::make_shared<Song>(QStringLiteral("U"), QStringLiteral("곡"), std::nullopt,
                                                     std::nullopt, QSizeF(1920, 1080), CCLIInfo{}, songGroups,
                                                     QList<SongArrangement>{}, std::nullopt);
            EditingRig rig;
            rig.live->openNow(writtenItem(rig.path(QStringLiteral("A.vesperon")), song));
            rig.live->moveSlides(picked, gap,
                                 joiningIndex < 0 ? nullptr : rig.live->openDocument()->groups.at(joiningIndex));
            // The live document is compared only after the rig reports that it has settled.
            QVERIFY(rig.settled());

            Groups moved = GridReflowLayout::apply(plan, picked, gap, joining);
            QStringList expected;
            for (const Group& group : moved) {
                QStringList slides;
                for (const int slide : group.slides)
                    slides << QString::number(slide);
                expected << group.id + u':' + slides.join(u',');
            }
            QVERIFY2(layoutOf(*rig.live->openDocument()) == expected.join(u' '),
                     qPrintable(QStringLiteral("round %1: %2 picked %3 gap %4 → live %5, preview %6")
                                    .arg(round)
                                    .arg(layout(plan))
                                    .arg(QString::number(picked.size()))
                                    .arg(gap)
                                    .arg(layoutOf(*rig.live->openDocument()), expected.join(u' '))));
        }
    }
};

// This main creates a QCoreApplication without a GUI, so the controller test has an application
// object but needs no display.
QTEST_GUILESS_MAIN(tst_GridReflowLayout)
#include "tst_GridReflowLayout.moc"
