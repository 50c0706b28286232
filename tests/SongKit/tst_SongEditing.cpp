/*
 * Builds small songs from a layout string such as "A:a1,a2 B:b1", runs an edit on them and prints
 * the result in the same notation for comparison. Groups and slides are shared objects, so a test
 * can hold a pointer across an edit and check that the very same object comes out. For a refused
 * edit the test captures a state before the call and compares it afterwards, by encoded bytes as
 * well as by object. No song is kept between test functions, so they may run in any order.
 */
#include <SongKit/Model/GroupPreset.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <Support/TestSupport.h>

#include <QRegularExpression>
#include <QTest>

using namespace vesperon;

// The data tables carry column values by their Qt meta-type, and this declares one for an optional
// position. An empty optional in a row stands for a call that names no position.
Q_DECLARE_METATYPE(std::optional<qsizetype>)

namespace {

const RVColor grey{0.5, 0.5, 0.5, 1};
// Differs from the groups of makeSong in both name and color, so a test can tell that the preset
// was applied.
const GroupPreset chorus{QStringLiteral("Chorus 1"), RVColor{0.9, 0.2, 0.1, 1}};

// The element identifiers and the text derive from the slide's: "a1" gives "a1-t", "a1-s" and the
// text "a1". Two calls with one uuid give equal content in distinct objects, which the refusal
// tests use to show that a look-alike is not accepted.
SlidePtr makeSlide(const QString& uuid)
{
    auto text = std::make_shared<TextElement>(uuid + "-t", RVRect3D{0, 0, 0, 100, 50}, VerticalAlignment::middle, 1,
                                              false, false, std::nullopt, std::nullopt,
                                              QList<StyledRun>{{uuid, TextStyle::fallback()}});
    auto shape = std::make_shared<Shape>(uuid + "-s", RVRect3D{0, 0, 0, 10, 10}, grey, 1);
    return std::make_shared<Slide>(uuid, "", "", "", true, RVColor::black, std::nullopt,
                                   QList<SlideElement>{SlideElement(text), SlideElement(shape)});
}

// "A:a1,a2 B: C:c1" — groups with uuid and name A, B, C and slides named by uuid.
SongPtr makeSong(const QString& layout)
{
    QList<SlideGroupPtr> groups;
    // Traced for "A:a1,a2 B:": the parts are "A:a1,a2" and "B:", the first giving group A with two
    // slides, the second group B with none.
    for (const QString& part : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = part.section(QLatin1Char(':'), 0, 0);
        QList<SlidePtr> slides;
        // Skipping empty parts matters for "B:". Splitting the empty text after the colon would
        // otherwise give one empty string, and the group would hold a slide without a uuid.
        for (const QString& id : part.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            slides << makeSlide(id);
        // The name serves as uuid too, so the arrangement tests can refer to a group by the
        // letters in the layout.
        groups << std::make_shared<SlideGroup>(name, name, grey, slides);
    }
    return std::make_shared<Song>("SONG", "Song", std::nullopt, std::nullopt, QSizeF(1920, 1080), CCLIInfo{}, groups,
                                  QList<SongArrangement>{}, std::nullopt);
}

// The song's groups and slides in the same notation, by uuid.
QString layoutOf(const Song& song)
{
    // Only identifiers are printed, so a renamed or recolored group looks the same here and needs
    // its own checks. An empty group prints as "B:", which makeSong reads back as such.
    QStringList parts;
    for (const SlideGroupPtr& group : song.groups) {
        QStringList ids;
        for (const SlidePtr& slide : group->slides)
            ids << slide->uuid;
        parts << group->uuid + QLatin1Char(':') + ids.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char(' '));
}

// Everything a refused edit must leave alone: the stored form and the very objects.
struct State {
    // Catches changed values, such as a new name or color on an object that is still the same one.
    QByteArray bytes;
    // Shared pointers compare by address, so this catches an object swapped for an equal copy,
    // which the bytes would not show. Holding them also keeps the old objects alive, so a new
    // object cannot take an old address.
    QList<SlideGroupPtr> groups;
    // One list for each group, kept apart because a group edited in place is still the same
    // pointer in the list above.
    QList<QList<SlidePtr>> slides;
    bool operator==(const State&) const = default;
};

State capture(Song& song)
{
    // The lists are copied by value, so an edit that changes the song's own lists afterwards does
    // not reach the captured ones.
    State state{SongCodec::encode(song), song.groups, {}};
    for (const SlideGroupPtr& group : song.groups)
        state.slides << group->slides;
    return state;
}

SlidePtr slideNamed(const Song& song, const QString& uuid)
{
    for (const SlidePtr& slide : song.slides())
        if (slide->uuid == uuid)
            return slide;
    // Stops the whole run instead of returning null. A mistyped uuid would otherwise hand null to
    // an edit, and a test that expects a refusal could pass for the wrong reason.
    qFatal("no slide %s", qPrintable(uuid));
}

} // namespace

// QTest runs the private slots as tests. Where a slot of the same name ending in _data exists, the
// test runs once for each row it adds.
class TestSongEditing : public QObject {
    Q_OBJECT

private slots:
    void lookupIsByIdentity()
    {
        const SongPtr song = makeSong("A:a1,a2 B:b1");
        QCOMPARE(song->indexOf(song->groups.at(1)), std::optional<qsizetype>(1));
        QCOMPARE(song->groupContaining(slideNamed(*song, "b1")), song->groups.at(1));

        // Equal uuids, different objects: not in the song.
        const SongPtr twin = makeSong("A:a1,a2 B:b1");
        QVERIFY(!song->indexOf(twin->groups.at(1)));
        QVERIFY(!song->groupContaining(slideNamed(*twin, "b1")));
        // The a2 of this song may start a group, as it is not the first of its group. The twin's
        // a2 stands at the same place, so only its being another object can refuse it.
        QVERIFY(!song->canStartGroup(slideNamed(*twin, "a2")));
    }

    void addGroup_data()
    {
        QTest::addColumn<std::optional<qsizetype>>("at");
        QTest::addColumn<qsizetype>("index");
        // The song under test has three groups, so index 3 is the end. A missing position and the
        // too large 99 both lead there: the position is clamped, not refused.
        QTest::newRow("no position") << std::optional<qsizetype>() << qsizetype(3);
        QTest::newRow("past the end") << std::optional<qsizetype>(99) << qsizetype(3);
        QTest::newRow("at the front") << std::optional<qsizetype>(0) << qsizetype(0);
        QTest::newRow("in between") << std::optional<qsizetype>(2) << qsizetype(2);
    }

    void addGroup()
    {
        QFETCH(std::optional<qsizetype>, at);
        QFETCH(qsizetype, index);
        const SongPtr song = makeSong("A:a1 B: C:c1");
        const SlideGroupPtr added = song->addGroup(QStringLiteral("간주"), grey, at);
        QCOMPARE(song->groups.size(), 4);
        QCOMPARE(song->groups.at(index), added);
        QCOMPARE(added->name, QStringLiteral("간주"));
        QVERIFY(added->color == grey);
        QVERIFY(added->slides.isEmpty());
        QVERIFY(test::isFreshUuid(added->uuid));

        // The preset form without a position appends too, here behind four groups, whatever place
        // the first one took.
        const SlideGroupPtr fromPreset = song->addGroup(chorus);
        QCOMPARE(song->groups.last(), fromPreset);
        QCOMPARE(fromPreset->name, chorus.name);
        QVERIFY(fromPreset->color == chorus.color);
        QVERIFY(fromPreset->uuid != added->uuid);
    }

    void startGroupAtTheFirstSlideIsRefused()
    {
        const SongPtr song = makeSong("A:a1,a2 B:b1");
        const State before = capture(*song);
        QVERIFY(!song->canStartGroup(slideNamed(*song, "a1")));
        // The counterpart to the refusal of a1: a split before a2 leaves a1 in A, while one before
        // a1 would leave A with nothing.
        QVERIFY(song->canStartGroup(slideNamed(*song, "a2")));
        QVERIFY(!song->startGroup(slideNamed(*song, "a1"), chorus));
        // Carries the uuid of a slide that could start a group, but is a new object outside the
        // song.
        QVERIFY(!song->startGroup(makeSlide("a2"), chorus));
        QVERIFY(capture(*song) == before);
    }

    void beginGroupInTheMiddleSplits()
    {
        const SongPtr song = makeSong("A:a1,a2,a3,a4,a5 B:b1");
        const SlideGroupPtr a = song->groups.first();
        // Must be taken before the edit, which shortens the list of A. It holds a3, a4 and a5, the
        // slides from index 2 on.
        const QList<SlidePtr> tail = a->slides.mid(2);
        const SlideGroupPtr started = song->beginGroup(slideNamed(*song, "a3"), chorus);

        QVERIFY(started);
        // Only the first part is compared, because the new group's uuid is generated and the rest
        // of the text cannot be known beforehand.
        QCOMPARE(layoutOf(*song).section(QLatin1Char(' '), 0, 0), QStringLiteral("A:a1,a2"));
        QCOMPARE(song->groups.at(1), started);
        QCOMPARE(started->slides, tail);
        QCOMPARE(started->name, chorus.name);
        QVERIFY(started->color == chorus.color);
        QVERIFY(test::isFreshUuid(started->uuid));
        QCOMPARE(song->groups.at(2)->uuid, QStringLiteral("B"));
        // The front part stays the original group with its uuid and name; only the part split off
        // gets a new identity.
        QCOMPARE(a->uuid, QStringLiteral("A"));
        QCOMPARE(a->name, QStringLiteral("A"));
    }

    void beginGroupAtAGroupStartRenamesIt()
    {
        const SongPtr song = makeSong("A:a1,a2 B:b1");
        const SlideGroupPtr b = song->groups.at(1);
        // Where startGroup refuses the first slide of a group, beginGroup takes the existing
        // group, gives it the preset's name and color and returns that same object.
        QCOMPARE(song->beginGroup(slideNamed(*song, "b1"), chorus), b);
        QCOMPARE(b->uuid, QStringLiteral("B"));
        QCOMPARE(b->name, chorus.name);
        QVERIFY(b->color == chorus.color);
        QCOMPARE(layoutOf(*song), QStringLiteral("A:a1,a2 B:b1"));

        const State before = capture(*song);
        // A slide outside the song has no group to split or rename, so the result is null and
        // nothing changes.
        QVERIFY(!song->beginGroup(makeSlide("x"), chorus));
        QVERIFY(capture(*song) == before);
    }

    void removeGroup_data()
    {
        // Removing a group keeps its slides. They go to the end of the group before it, or, for
        // the first group, to the end of the one that follows.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("last into the one before")
            << QStringLiteral("A:a1,a2 B:b1") << 1 << QStringLiteral("A:a1,a2,b1");
        // The slides land behind those already there: B holds b1 and takes a1 and a2, giving
        // b1,a1,a2 and not the former playing order.
        QTest::newRow("first to the end of the second")
            << QStringLiteral("A:a1,a2 B:b1") << 0 << QStringLiteral("B:b1,a1,a2");
        QTest::newRow("middle into the one before")
            << QStringLiteral("A:a1 B:b1 C:c1") << 1 << QStringLiteral("A:a1,b1 C:c1");
        QTest::newRow("empty group") << QStringLiteral("A:a1 B: C:c1") << 1 << QStringLiteral("A:a1 C:c1");
    }

    void removeGroup()
    {
        QFETCH(QString, layout);
        QFETCH(int, removed);
        QFETCH(QString, expected);
        const SongPtr song = makeSong(layout);
        const SlideGroupPtr group = song->groups.at(removed);
        QVERIFY(song->removeGroup(group));
        QCOMPARE(layoutOf(*song), expected);
        // The caller still holds the removed group. It must have given its slides away, or they
        // would be listed in two groups at once.
        QVERIFY(group->slides.isEmpty());
    }

    void removeGroupRefusals()
    {
        const SongPtr single = makeSong("A:a1");
        State before = capture(*single);
        // The only group has no neighbor to take its slides, so it cannot be removed.
        QVERIFY(!single->removeGroup(single->groups.first()));
        QVERIFY(capture(*single) == before);

        const SongPtr song = makeSong("A:a1 B:b1");
        before = capture(*song);
        // Same uuid and same place as this song's A, but another object. The temporary song lives
        // until the end of the full expression, so the reference to its group stays valid during
        // the call.
        QVERIFY(!song->removeGroup(makeSong("A:a1 B:b1")->groups.first()));
        QVERIFY(capture(*song) == before);
    }

    void canMove_data()
    {
        // A gap is a place between groups: gap g lies before group g, and with three groups gap 3
        // lies behind the last. Group i already touches gaps i and i+1, so moving it to either
        // changes nothing and is not allowed. For the middle group these are gaps 1 and 2.
        QTest::addColumn<int>("group");
        QTest::addColumn<qsizetype>("gap");
        QTest::addColumn<bool>("movable");
        QTest::newRow("middle to gap 0") << 1 << qsizetype(0) << true;
        QTest::newRow("middle to gap 1") << 1 << qsizetype(1) << false;
        QTest::newRow("middle to gap 2") << 1 << qsizetype(2) << false;
        QTest::newRow("middle to gap 3") << 1 << qsizetype(3) << true;
        QTest::newRow("middle to gap -5 (0)") << 1 << qsizetype(-5) << true;
        QTest::newRow("middle to gap 50 (3)") << 1 << qsizetype(50) << true;
        // The gap is clamped before the test for a real move: -5 becomes 0, which is the first
        // group's own gap. In the next row 50 becomes 3, the gap right behind group 2.
        QTest::newRow("first to gap -5 (0)") << 0 << qsizetype(-5) << false;
        QTest::newRow("last to gap 50 (3)") << 2 << qsizetype(50) << false;
    }

    void canMove()
    {
        QFETCH(int, group);
        QFETCH(qsizetype, gap);
        QFETCH(bool, movable);
        const SongPtr song = makeSong("A:a1 B:b1 C:c1");
        QCOMPARE(song->canMove(song->groups.at(group), gap), movable);
    }

    void moveGroupToGap_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<qsizetype>("gap");
        QTest::addColumn<QString>("order");
        // Gap 2 is counted with A still in place and lies between B and C. Once A is taken out,
        // that place is index 1 of the remaining B and C, so the result is B A C.
        QTest::newRow("A to gap 2") << 0 << qsizetype(2) << QStringLiteral("B A C");
        QTest::newRow("C to gap 0") << 2 << qsizetype(0) << QStringLiteral("C A B");
        QTest::newRow("A to gap 3") << 0 << qsizetype(3) << QStringLiteral("B C A");
        QTest::newRow("C to gap -5") << 2 << qsizetype(-5) << QStringLiteral("C A B");
        QTest::newRow("A to gap 50") << 0 << qsizetype(50) << QStringLiteral("B C A");
        // An empty order marks a move that must be refused; the test derives the expected return
        // value from it.
        QTest::newRow("B to gap 1 is refused") << 1 << qsizetype(1) << QStringLiteral("");
        QTest::newRow("B to gap 2 is refused") << 1 << qsizetype(2) << QStringLiteral("");
    }

    void moveGroupToGap()
    {
        QFETCH(int, group);
        QFETCH(qsizetype, gap);
        QFETCH(QString, order);
        const SongPtr song = makeSong("A:a1 B:b1 C:c1");
        const State before = capture(*song);
        const bool moved = song->move(song->groups.at(group), gap);
        QCOMPARE(moved, !order.isEmpty());
        if (moved)
            QCOMPARE(layoutOf(*song).remove(QRegularExpression(":\\w+")), order);
        else
            QVERIFY(capture(*song) == before);
    }

    void moveGroupByIndex_data()
    {
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("to");
        QTest::addColumn<QString>("order");
        // The target here is the index the group has afterwards, not a gap. From 0 to 2 therefore
        // gives B C A, where gap 2 gives B A C.
        QTest::newRow("0 to 2") << qsizetype(0) << qsizetype(2) << QStringLiteral("B C A");
        QTest::newRow("2 to 0") << qsizetype(2) << qsizetype(0) << QStringLiteral("C A B");
        QTest::newRow("1 to 1") << qsizetype(1) << qsizetype(1) << QStringLiteral("");
        // Indexes out of range are refused, unlike gaps, which are clamped. With three groups, 3
        // is already out of range as a target.
        QTest::newRow("-1 to 0") << qsizetype(-1) << qsizetype(0) << QStringLiteral("");
        QTest::newRow("0 to 3") << qsizetype(0) << qsizetype(3) << QStringLiteral("");
    }

    void moveGroupByIndex()
    {
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, to);
        QFETCH(QString, order);
        const SongPtr song = makeSong("A:a1 B:b1 C:c1");
        const State before = capture(*song);
        const bool moved = song->moveGroup(from, to);
        QCOMPARE(moved, !order.isEmpty());
        if (moved)
            QCOMPARE(layoutOf(*song).remove(QRegularExpression(":\\w+")), order);
        else
            QVERIFY(capture(*song) == before);
    }

    void moveSlide_data()
    {
        QTest::addColumn<QString>("slide");
        QTest::addColumn<int>("target");
        QTest::addColumn<std::optional<qsizetype>>("at");
        QTest::addColumn<QString>("expected");
        // The position counts in the list without the moving slide. Taking out a1 leaves a2,a3, so
        // 2 is the end, and so is 7 in the next row after clamping.
        QTest::newRow("within, to 2") << QStringLiteral("a1") << 0 << std::optional<qsizetype>(2)
                                      << QStringLiteral("A:a2,a3,a1 B:b1");
        QTest::newRow("within, to 7") << QStringLiteral("a1") << 0 << std::optional<qsizetype>(7)
                                      << QStringLiteral("A:a2,a3,a1 B:b1");
        QTest::newRow("within, no position")
            << QStringLiteral("a1") << 0 << std::optional<qsizetype>() << QStringLiteral("A:a2,a3,a1 B:b1");
        QTest::newRow("within, to 0") << QStringLiteral("a3") << 0 << std::optional<qsizetype>(0)
                                      << QStringLiteral("A:a3,a1,a2 B:b1");
        QTest::newRow("other group, front")
            << QStringLiteral("a2") << 1 << std::optional<qsizetype>(0) << QStringLiteral("A:a1,a3 B:a2,b1");
        QTest::newRow("other group, end")
            << QStringLiteral("a2") << 1 << std::optional<qsizetype>() << QStringLiteral("A:a1,a3 B:b1,a2");
    }

    void moveSlide()
    {
        QFETCH(QString, slide);
        QFETCH(int, target);
        QFETCH(std::optional<qsizetype>, at);
        QFETCH(QString, expected);
        const SongPtr song = makeSong("A:a1,a2,a3 B:b1");
        const SlidePtr moving = slideNamed(*song, slide);
        QVERIFY(song->move(moving, song->groups.at(target), at));
        QCOMPARE(layoutOf(*song), expected);
        // The slide must be moved, not copied: the object found under the uuid afterwards is the
        // one from before.
        QCOMPARE(slideNamed(*song, slide), moving);
    }

    void moveSlideOutOfTheSong()
    {
        const SongPtr song = makeSong("A:a1,a2 B:b1");
        const SlideGroupPtr outside = std::make_shared<SlideGroup>("X", "X", grey, QList<SlidePtr>{});
        const SlidePtr a2 = slideNamed(*song, "a2");
        // The target group need not belong to the song. The slide leaves A and is then held by the
        // outside group alone.
        QVERIFY(song->move(a2, outside));
        QCOMPARE(outside->slides, QList<SlidePtr>{a2});
        QCOMPARE(layoutOf(*song), QStringLiteral("A:a1 B:b1"));

        const State before = capture(*song);
        // The target is in the song this time, but a2 no longer is, so there is no group to take
        // it from.
        QVERIFY(!song->move(a2, song->groups.first(), 0));
        QVERIFY(capture(*song) == before);
    }

    void moveSlideBefore_data()
    {
        QTest::addColumn<QString>("slide");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("into another group")
            << QStringLiteral("a1") << QStringLiteral("b2") << QStringLiteral("A:a2,a3 B:b1,a1,b2");
        // The anchor's index has to be used as it is after the removal: without a1 the list is
        // a2,a3 and a3 stands at 1, giving a2,a1,a3. The old index 2 would put a1 behind its
        // anchor.
        QTest::newRow("later in the same group")
            << QStringLiteral("a1") << QStringLiteral("a3") << QStringLiteral("A:a2,a1,a3 B:b1,b2");
        QTest::newRow("earlier in the same group")
            << QStringLiteral("a3") << QStringLiteral("a1") << QStringLiteral("A:a3,a1,a2 B:b1,b2");
        // Counts as success although the order stays the same, whereas a group move that changes
        // nothing is refused.
        QTest::newRow("just before itself already")
            << QStringLiteral("a1") << QStringLiteral("a2") << QStringLiteral("A:a1,a2,a3 B:b1,b2");
    }

    void moveSlideBefore()
    {
        QFETCH(QString, slide);
        QFETCH(QString, anchor);
        QFETCH(QString, expected);
        const SongPtr song = makeSong("A:a1,a2,a3 B:b1,b2");
        QVERIFY(song->moveBefore(slideNamed(*song, slide), slideNamed(*song, anchor)));
        QCOMPARE(layoutOf(*song), expected);
    }

    void moveSlideBeforeRefusals()
    {
        const SongPtr song = makeSong("A:a1,a2,a3 B:b1");
        const State before = capture(*song);
        // A slide from the middle of its group, so putting it back at the front or the end after a
        // failed move would show in the captured state.
        const SlidePtr a2 = slideNamed(*song, "a2");
        QVERIFY(!song->moveBefore(a2, a2));
        QVERIFY(capture(*song) == before);
        // The anchor is in no group: the slide goes back to its old index.
        QVERIFY(!song->moveBefore(a2, makeSlide("a3")));
        QVERIFY(capture(*song) == before);
        QVERIFY(!song->moveBefore(makeSlide("a2"), slideNamed(*song, "b1")));
        QVERIFY(capture(*song) == before);
    }

    void deleteSlide()
    {
        const SongPtr song = makeSong("A:a1,a2 B:b1");
        QVERIFY(song->deleteSlide(slideNamed(*song, "b1")));
        // The group stays when its last slide goes; deleting slides does not remove groups.
        QCOMPARE(layoutOf(*song), QStringLiteral("A:a1,a2 B:"));

        const State before = capture(*song);
        QVERIFY(!song->deleteSlide(makeSlide("a1")));
        QVERIFY(capture(*song) == before);
    }

    void insertSlide_data()
    {
        QTest::addColumn<std::optional<qsizetype>>("at");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no position") << std::optional<qsizetype>() << QStringLiteral("A:a1,a2,n");
        QTest::newRow("past the end") << std::optional<qsizetype>(9) << QStringLiteral("A:a1,a2,n");
        QTest::newRow("front") << std::optional<qsizetype>(0) << QStringLiteral("A:n,a1,a2");
        QTest::newRow("middle") << std::optional<qsizetype>(1) << QStringLiteral("A:a1,n,a2");
    }

    void insertSlide()
    {
        QFETCH(std::optional<qsizetype>, at);
        QFETCH(QString, expected);
        const SongPtr song = makeSong("A:a1,a2");
        const SlidePtr inserted = makeSlide("n");
        song->groups.first()->insert(inserted, at);
        QCOMPARE(layoutOf(*song), expected);
        QCOMPARE(slideNamed(*song, "n"), inserted);
    }

    void insertSlideFromData()
    {
        const SongPtr song = makeSong("A:a1,a2");
        const SlideGroupPtr group = song->groups.first();
        const State before = capture(*song);
        QVERIFY(!group->insertSlide(QByteArray("not a slide")));
        // Well-formed JSON that carries a uuid but none of a slide's other fields. It must be
        // turned down like the plain text above, without leaving a partly read slide in the group.
        QVERIFY(!group->insertSlide(QByteArray("{\"uuid\":\"x\"}")));
        QVERIFY(capture(*song) == before);

        const SlidePtr source = makeSlide("copied");
        const QByteArray bytes = SongCodec::encode(*source);
        const SlidePtr pasted = group->insertSlide(bytes, 1);
        QVERIFY(pasted);
        QCOMPARE(group->slides.at(1), pasted);
        QVERIFY(test::isFreshUuid(pasted->uuid));
        QCOMPARE(pasted->elements.size(), 2);
        QVERIFY(test::isFreshUuid(pasted->elements.at(0).text()->uuid));
        QVERIFY(test::isFreshUuid(pasted->elements.at(1).shape()->uuid));
        // New identifiers must not occur in the copied bytes, or pasting into the song that holds
        // the source would give two slides or elements of one uuid.
        QVERIFY(!bytes.contains(pasted->uuid.toUtf8()));
        QVERIFY(!bytes.contains(pasted->elements.at(0).text()->uuid.toUtf8()));
        // The text equals the source's uuid, so this shows that only identifiers are replaced and
        // the same word in the content is left alone.
        QCOMPARE(pasted->combinedText(), QStringLiteral("copied"));
    }

    void assignNewIdentity()
    {
        const SlidePtr slide = makeSlide("s");
        // Adds an image element to the text and the shape, so the check covers all three. Its new
        // uuid is gathered below with the others.
        slide->addImageElement(QUrl::fromLocalFile("/p.png"), RVRect3D{});
        const QByteArray before = SongCodec::encode(*slide);
        slide->assignNewIdentity();

        QStringList ids{slide->uuid};
        for (const SlideElement& element : slide->elements)
            ids << element.uuid();
        for (const QString& id : ids) {
            QVERIFY2(test::isFreshUuid(id), qPrintable(id));
            QVERIFY(!before.contains(id.toUtf8()));
        }
        // A set drops duplicates, so equal sizes mean that the slide and its elements share no
        // uuid.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());

        // Nothing but the identifiers changed.
        QByteArray after = SongCodec::encode(*slide);
        QByteArray original = before;
        // Matches the key together with its value. With these pairs taken out of both encodings,
        // the rest must be equal.
        const QRegularExpression uuid(QStringLiteral("\"uuid\":\"[^\"]*\""));
        QCOMPARE(QString::fromUtf8(after).remove(uuid), QString::fromUtf8(original).remove(uuid));
    }

    void meaningfulArrangements()
    {
        const SongPtr song = makeSong("G1:a G2:b");
        // Left out are the arrangement without groups and the one that repeats the song's own
        // order. Group uuids are compared with their case: "g2" is not "G2", so the last one
        // differs from the song's order and stays.
        song->arrangements = {{"same", "1", {"G1", "G2"}},
                              {"empty", "2", {}},
                              {"swapped", "3", {"G2", "G1"}},
                              {"short", "4", {"G1"}},
                              {"case differs", "5", {"G1", "g2"}}};
        QStringList names;
        for (const SongArrangement& arrangement : song->meaningfulArrangements())
            names << arrangement.name;
        QCOMPARE(names, (QStringList{"swapped", "short", "case differs"}));
    }

    void slidesOfAnArrangement()
    {
        const SongPtr song = makeSong("G1:a G2:b1,b2");
        // The unknown "X" is skipped, and a group named twice plays twice: two slides of G2 times
        // two give four pairs.
        const QList<Song::GroupSlide> pairs = song->slides(SongArrangement{"a", "1", {"G2", "X", "G2"}});
        QCOMPARE(pairs.size(), 4);
        const SlideGroupPtr g2 = song->groups.at(1);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(pairs.at(0), (Song::GroupSlide{g2, g2->slides.at(0)}));
        QCOMPARE(pairs.at(1), (Song::GroupSlide{g2, g2->slides.at(1)}));
        QCOMPARE(pairs.at(2), (Song::GroupSlide{g2, g2->slides.at(0)}));
        QCOMPARE(pairs.at(3), (Song::GroupSlide{g2, g2->slides.at(1)}));
        QVERIFY(song->slides(SongArrangement{"none", "2", {"X"}}).isEmpty());

        // Two groups of one uuid: the first one plays.
        const SongPtr twins = makeSong("G:a G:b");
        const QList<Song::GroupSlide> played = twins->slides(SongArrangement{"a", "1", {"G"}});
        QCOMPARE(played.size(), 1);
        QCOMPARE(played.first().group, twins->groups.first());
    }
};

// Starts with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(TestSongEditing)
#include "tst_SongEditing.moc"
