// Arrangements of a ProPresenter 6 document and the structural edits of its
// groups and slides; refused edits change nothing.
#include <SongKit/Model/GroupPreset.h>
#include <SongKit/ProPresenter/Pro6Document.h>

#include <Support/TestSupport.h>

#include <QTest>

using namespace vesperon;

namespace {

// Groups A (a1, a2), B (b1), C (none), with white space between elements as a real file has it.
QByteArray threeGroups(const QByteArray& arrangements = {})
{
    // The argument is spliced in as raw XML, so a test can also pass elements that are no
    // arrangement. Group C has a self-closed slides array, which gives the edits below an empty
    // group to move slides into.
    return "<RVPresentationDocument>\n  <array rvXMLIvarName=\"groups\">\n"
           "    <RVSlideGrouping uuid=\"A\" name=\"A\"><array rvXMLIvarName=\"slides\">\n"
           "      <RVDisplaySlide UUID=\"a1\"/>\n      <RVDisplaySlide UUID=\"a2\"/>\n    </array></RVSlideGrouping>\n"
           "    <RVSlideGrouping uuid=\"B\" name=\"B\"><array rvXMLIvarName=\"slides\">\n"
           "      <RVDisplaySlide UUID=\"b1\"/>\n    </array></RVSlideGrouping>\n"
           "    <RVSlideGrouping uuid=\"C\" name=\"C\"><array rvXMLIvarName=\"slides\"/></RVSlideGrouping>\n"
           "  </array>\n  <array rvXMLIvarName=\"arrangements\">" +
           arrangements + "</array>\n</RVPresentationDocument>";
}

// The uuid is derived from the name ("Plain" gets "U-Plain"), so a test can predict it. Names and
// ids go in unescaped and must already be valid XML text; white space inside an id reaches the
// parser as written.
QByteArray arrangement(const QByteArray& name, const QList<QByteArray>& ids)
{
    QByteArray inside;
    for (const QByteArray& id : ids)
        inside += "\n        <NSString>" + id + "</NSString>";
    return "<RVSongArrangement name=\"" + name + "\" uuid=\"U-" + name + "\"><array rvXMLIvarName=\"groupIDs\">" +
           inside + "\n      </array></RVSongArrangement>";
}

// Joining the names lets one comparison check both the order and the number of groups.
QString groupNames(const Pro6Document& document)
{
    QStringList names;
    for (const Pro6Group& group : document.groups())
        names << group.name();
    return names.join(QLatin1Char(','));
}

// Takes a list rather than a document, so the same check serves one group's slides and the slides
// of the whole document.
QString slideIDs(const QList<Pro6Slide>& slides)
{
    QStringList ids;
    for (const Pro6Slide& slide : slides)
        ids << slide.uuid();
    return ids.join(QLatin1Char(','));
}

} // namespace

// Each test parses its own document from literal XML, so an edit in one cannot reach another.
// Edits are checked by asking the document again for its groups and slides, and where exact text
// matters, by comparing the serialized bytes.
class tst_Pro6Arrangements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readingArrangements()
    {
        const Pro6Document document(
            threeGroups(arrangement("Plain", {"A", "B", "C"}) + arrangement("Swapped", {"B", "A", "C"}) +
                        arrangement("Twice", {"A", "B", "A", "C"}) + arrangement("Short", {"A", "C"}) +
                        arrangement("Empty", {}) + arrangement("Blank ids", {"", "  ", "\n\tA\n", "B", "C"}) +
                        "<Other name=\"x\"/><RVSongArrangement/>"),
            std::nullopt);
        const QList<SongArrangement> all = document.arrangements();
        // Six built by the helper plus the bare RVSongArrangement; the element named Other is not
        // counted.
        QCOMPARE(all.size(), 7);
        QCOMPARE(all[0].name, QStringLiteral("Plain"));
        QCOMPARE(all[0].uuid, QStringLiteral("U-Plain"));
        // Five ids went in: the empty one and the one of two spaces are dropped, and the white
        // space around A is trimmed.
        QCOMPARE(all[5].groupIDs, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        // An arrangement without attributes or an id array is still read, with everything empty.
        QCOMPARE(all[6], (SongArrangement{QString(), QString(), {}}));

        QStringList kept;
        for (const SongArrangement& a : document.meaningfulArrangements())
            kept << a.name;
        // Plain and Blank ids repeat the document's own order A, B, C, and Empty and the bare
        // element name no groups, so these four are left out. A changed order, a repeat or an
        // omitted group is enough to be kept.
        QCOMPARE(kept, (QStringList{QStringLiteral("Swapped"), QStringLiteral("Twice"), QStringLiteral("Short")}));
    }

    void noArrangementsArray()
    {
        const Pro6Document document("<RVPresentationDocument/>", std::nullopt);
        QVERIFY(document.arrangements().isEmpty());
        QVERIFY(document.meaningfulArrangements().isEmpty());
    }

    void slidesOfAnArrangement()
    {
        const Pro6Document document(threeGroups(), std::nullopt);
        // An id that matches no group is skipped, and a repeated group yields its slides again: B,
        // nowhere, A, B gives 1 + 0 + 2 + 1 = 4 pairs.
        const SongArrangement played{
            QStringLiteral("x"),
            QStringLiteral("y"),
            {QStringLiteral("B"), QStringLiteral("nowhere"), QStringLiteral("A"), QStringLiteral("B")}};
        const QList<Pro6Document::GroupSlide> pairs = document.slides(played);
        QStringList ids;
        for (const Pro6Document::GroupSlide& pair : pairs)
            ids << pair.group.uuid() + QLatin1Char(':') + pair.slide.uuid();
        QCOMPARE(ids.join(QLatin1Char(',')), QStringLiteral("B:b1,A:a1,A:a2,B:b1"));
    }

    void moveGroup_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("expected");
        // The target is the group's index after the move: A is taken out, leaving B,C, and goes in
        // at 2. Counting positions before the removal would give B,A,C instead.
        QTest::newRow("0 to 2") << 0 << 2 << true << "B,C,A";
        QTest::newRow("2 to 0") << 2 << 0 << true << "C,A,B";
        QTest::newRow("1 to 2") << 1 << 2 << true << "A,C,B";
        // A move to the same place counts as no move and returns false.
        QTest::newRow("same") << 1 << 1 << false << "A,B,C";
        // With three groups the last valid target is 2; the count itself is refused.
        QTest::newRow("past the end") << 0 << 3 << false << "A,B,C";
        QTest::newRow("negative") << -1 << 0 << false << "A,B,C";
    }
    void moveGroup()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, moved);
        QFETCH(QString, expected);
        Pro6Document document(threeGroups(), std::nullopt);
        // Taken from the parsed document, not the literal, so the comparison below shows only what
        // the refused move did.
        const QByteArray before = document.xmlData();
        QCOMPARE(document.moveGroup(from, to), moved);
        QCOMPARE(groupNames(document), expected);
        if (!moved)
            QCOMPARE(document.xmlData(), before);
    }

    void removeGroupMovesItsSlidesToTheNeighbour()
    {
        Pro6Document first(threeGroups(), std::nullopt);
        // The first group has no group before it, so its slides go to the next one, after the
        // slides already there.
        QVERIFY(first.removeGroup(first.groups()[0]));
        QCOMPARE(groupNames(first), QStringLiteral("B,C"));
        QCOMPARE(slideIDs(first.groups()[0].slides()), QStringLiteral("b1,a1,a2"));

        Pro6Document second(threeGroups(), std::nullopt);
        // Any other group gives its slides to the one before it, again at the end.
        QVERIFY(second.removeGroup(second.groups()[1]));
        QCOMPARE(slideIDs(second.groups()[0].slides()), QStringLiteral("a1,a2,b1"));

        Pro6Document only("<RVPresentationDocument><array rvXMLIvarName=\"groups\"><RVSlideGrouping/></array>"
                          "</RVPresentationDocument>",
                          std::nullopt);
        // The last remaining group cannot be removed, since no neighbour could take its slides.
        QVERIFY(!only.removeGroup(only.groups()[0]));
        QCOMPARE(only.groups().size(), 1);

        Pro6Document other(threeGroups(), std::nullopt);
        const Pro6Document foreign(threeGroups(), std::nullopt);
        // Both documents hold a group with uuid A, yet the removal is refused: a group belongs to
        // a document by its element, not by its uuid.
        QVERIFY(!other.removeGroup(foreign.groups()[0]));
        QCOMPARE(groupNames(other), QStringLiteral("A,B,C"));
    }

    void addGroup()
    {
        Pro6Document document(threeGroups(), std::nullopt);
        // Unlike in moveGroup, an index equal to the count is valid here and appends.
        const std::optional<Pro6Group> appended = document.addGroup(QStringLiteral("Bridge"), RVColor{1, 0, 0, 1}, 3);
        QVERIFY(appended);
        QCOMPARE(groupNames(document), QStringLiteral("A,B,C,Bridge"));
        QCOMPARE(document.indexOf(*appended), std::optional<qsizetype>(3));
        QVERIFY(test::isFreshUuid(appended->uuid()));
        QCOMPARE(appended->xml().attributes().first().first, QStringLiteral("color"));
        QCOMPARE(appended->color(), (RVColor{1, 0, 0, 1}));
        QVERIFY(appended->slides().isEmpty());
        // The new group needs its own slides array element, not just an empty list of slides.
        QVERIFY(appended->xml().arrayElement("slides"));

        const GroupPreset chorus{QStringLiteral("후렴"), RVColor{0, 0, 1, 1}};
        const std::optional<Pro6Group> front = document.addGroup(chorus, 0);
        QVERIFY(front);
        QCOMPARE(groupNames(document), QStringLiteral("후렴,A,B,C,Bridge"));
        QCOMPARE(document.groups().first().color(), chorus.color);
        // Without an index the group goes to the end.
        QVERIFY(document.addGroup(QStringLiteral("end"), RVColor::clear));
        QCOMPARE(document.groups().last().name(), QStringLiteral("end"));

        Pro6Document noGroups("<RVPresentationDocument/>", std::nullopt);
        // Without a groups array there is nowhere to add; the array is not created and the text
        // stays as it was.
        QVERIFY(!noGroups.addGroup(QStringLiteral("x"), RVColor::clear));
        QCOMPARE(noGroups.xmlData(), QByteArray("<RVPresentationDocument/>"));
    }

    void applyPreset()
    {
        Pro6Document document(threeGroups(), std::nullopt);
        // groups() hands out handles onto the document's elements, so applying a preset to a
        // temporary changes the document itself.
        document.groups()[1].apply(GroupPreset{QStringLiteral("Verse"), RVColor{0.5, 0.5, 0.5, 1}});
        QCOMPARE(document.groups()[1].name(), QStringLiteral("Verse"));
        QCOMPARE(document.groups()[1].xml().attribute("color"),
                 std::optional<QString>(QStringLiteral("0.5 0.5 0.5 1")));
        QCOMPARE(document.groups()[1].uuid(), QStringLiteral("B"));
    }

    void slideMoves()
    {
        Pro6Document document(threeGroups(), std::nullopt);
        // The list is taken once, as a1, a2, b1. Its handles stay usable through the moves below,
        // so slides[2] means b1 wherever b1 now lies.
        QList<Pro6Slide> slides = document.slides();
        // a1 before b1: into group B.
        QVERIFY(document.move(slides[0], slides[2]));
        QCOMPARE(slideIDs(document.groups()[0].slides()), QStringLiteral("a2"));
        QCOMPARE(slideIDs(document.groups()[1].slides()), QStringLiteral("a1,b1"));
        QVERIFY(!document.move(slides[2], slides[2]));

        QVERIFY(document.move(slides[2], document.groups()[2]));
        QCOMPARE(slideIDs(document.groups()[2].slides()), QStringLiteral("b1"));
        // An index places the slide within the target group; without one, as in the move before,
        // it goes to the end.
        QVERIFY(document.move(slides[1], document.groups()[2], 0));
        QCOMPARE(slideIDs(document.groups()[2].slides()), QStringLiteral("a2,b1"));
        QCOMPARE(slideIDs(document.slides()), QStringLiteral("a1,a2,b1"));
    }

    void moveBeforeWithinAGroup()
    {
        // Single spaces around the slides make the result traceable: the two spaces that enclosed
        // s1 end up side by side before s2, and none is added between s1 and s3.
        Pro6Document document("<RVPresentationDocument><array rvXMLIvarName=\"groups\"><RVSlideGrouping>"
                              "<array rvXMLIvarName=\"slides\"> <RVDisplaySlide UUID=\"s1\"/> "
                              "<RVDisplaySlide UUID=\"s2\"/> <RVDisplaySlide UUID=\"s3\"/> </array>"
                              "</RVSlideGrouping></array></RVPresentationDocument>",
                              std::nullopt);
        const QList<Pro6Slide> slides = document.slides();
        QVERIFY(document.move(slides[0], slides[2]));
        QCOMPARE(slideIDs(document.slides()), QStringLiteral("s2,s1,s3"));
        // White space between elements stays where it was; the moved slide goes right before its target.
        QVERIFY(document.xmlData().contains("<array rvXMLIvarName=\"slides\">  <RVDisplaySlide UUID=\"s2\"/> "
                                            "<RVDisplaySlide UUID=\"s1\"/><RVDisplaySlide UUID=\"s3\"/> </array>"));
    }

    void deleteAndReinsert()
    {
        Pro6Document document(threeGroups(), std::nullopt);
        const Pro6Slide a2 = document.slides()[1];
        QVERIFY(document.deleteSlide(a2));
        // The handle outlives the deletion but its element is detached, so a second deletion finds
        // nothing to remove.
        QVERIFY(!document.deleteSlide(a2));
        QVERIFY(a2.xml().isDetached());
        QCOMPARE(slideIDs(document.slides()), QStringLiteral("a1,b1"));
        document.groups()[1].insert(a2, 0);
        QCOMPARE(slideIDs(document.groups()[1].slides()), QStringLiteral("a2,b1"));
        // Reinserting puts the same element back, so the old handle equals the one read from the
        // document.
        QCOMPARE(document.slides()[1], a2);

        const Pro6Slide copy = document.slides()[0].snapshot();
        // An index past the end is accepted and appends.
        document.groups()[2].insert(copy, 99);
        QCOMPARE(slideIDs(document.groups()[2].slides()), QStringLiteral("a1"));
        // The snapshot keeps the UUID a1 but is a separate element, and equality goes by element.
        QVERIFY(!(document.groups()[2].slides()[0] == document.slides()[0]));
    }
};

// No application object is created; the tests work on documents in memory and need no event loop.
QTEST_APPLESS_MAIN(tst_Pro6Arrangements)
#include "tst_Pro6Arrangements.moc"
