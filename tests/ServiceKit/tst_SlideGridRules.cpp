// The slide grid's layout and routing rules: columns, sections, own-song
// cells, group reordering, the header rows' indices and the cell-width keys.
#include <ServiceKit/SlideGrid/SlideGridRules.h>

#include "../Support/SongFixtures.h"

#include <QTest>

using namespace vesperon;
using namespace vesperon::SlideGridRules;

// QTest hands column values from a data slot to its test as metatypes, so custom column types have
// to be known to the metatype system. The macro belongs at global scope, outside the namespaces,
// which is why the names are fully qualified.
Q_DECLARE_METATYPE(vesperon::SlideGridRules::CellFlags)
Q_DECLARE_METATYPE(vesperon::SlideGridRules::CellWidthKey)

namespace {

SectionEntry entry(int index, const QString& uuid)
{
    return {index, test::slideWith({}, RVColor::black, std::nullopt, uuid)};
}

// A typed empty optional. QCOMPARE needs the same type on both sides and a data row's value must
// match its column's type, so a bare std::nullopt would not do for std::optional<int>.
std::optional<int> none()
{
    return std::nullopt;
}

} // namespace

// QTest pairs a slot with its "_data" twin by name and runs the test once per row. Rename the two
// together, or the QFETCH calls find no data. Columns are also looked up by their string names,
// which must match the fetched variables.
class tst_SlideGridRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected widths follow from 24-point margins on both sides and 14-point gaps. For 800
    // points, 752 remain; (752 + 14) / (220 + 14) is 3.27, so three columns fit, and (752 - 2 *
    // 14) / 3 is 241.33, rounded down to 241.
    void columns_data()
    {
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("cell");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("width");
        QTest::newRow("three fill the row") << 800.0 << 220.0 << 3 << 241.0;
        QTest::newRow("two fill the row") << 600.0 << 220.0 << 2 << 269.0;
        // 252 is the area less its margins. It stays below the growth limit of 308, so the single
        // cell takes the whole remaining width.
        QTest::newRow("one shrinks to the area") << 300.0 << 220.0 << 1 << 252.0;
        // 352 points remain, too few for two cells with their gap (454), and the single cell stops
        // at 220 * 1.4 = 308.
        QTest::newRow("one grows at most 1.4 times") << 400.0 << 220.0 << 1 << 308.0;
        QTest::newRow("narrow area") << 148.0 << 220.0 << 1 << 100.0;
        // The margins take 48 of 40 points. With no positive width left, the requested cell width
        // comes back in one column instead of a negative size.
        QTest::newRow("nothing left after the margins") << 40.0 << 220.0 << 1 << 220.0;
        // A zero cell width still has to give a usable layout: one column, at least one point
        // wide.
        QTest::newRow("no cell width") << 800.0 << 0.0 << 1 << 1.0;
        QTest::newRow("fractional cell width without room") << 20.0 << 130.7 << 1 << 130.0;
        // 570 points leave 522 after the margins, and (522 + 14) / (120 + 14) is exactly 4. The
        // row pins the boundary: one point less, in the next row, drops to three columns of (521 -
        // 28) / 3, rounded down to 164.
        QTest::newRow("exactly one more cell and gap") << 2 * 24.0 + 4 * 120 + 3 * 14 << 120.0 << 4 << 120.0;
        QTest::newRow("one point short of another column") << 2 * 24.0 + 4 * 120 + 3 * 14 - 1 << 120.0 << 3 << 164.0;
    }

    void columns()
    {
        QFETCH(double, area);
        QFETCH(double, cell);
        QFETCH(int, columns);
        QFETCH(double, width);
        // The parentheses around the braced value keep its comma from splitting the macro's
        // arguments. The same form recurs wherever a braced list is compared below.
        QCOMPARE(columnLayout(area, cell), (ColumnLayout{columns, width}));
    }

    void sectionsOfTheOpenSongAndOfARunningOrder()
    {
        const SlideGroupPtr verse = test::groupWith({}, QStringLiteral("1절"), QStringLiteral("g1"));
        const SlideGroupPtr chorus = test::groupWith({}, QStringLiteral("후렴"), QStringLiteral("g2"));
        GridInputs inputs;
        // Entry indices run on through the open song's sections (0, 1, then 2), while in the
        // running order below they start again at 0 for the second song.
        inputs.slideSections = {{QStringLiteral("g1-1"), verse, {entry(0, "a"), entry(1, "b")}},
                                {QStringLiteral("g2-1"), chorus, {entry(2, "c")}}};
        inputs.openSongSize = QSizeF(1024, 768);

        // A running order that is still empty shows the open song.
        inputs.showsRunningOrder = true;
        QList<GridSection> sections = gridSections(inputs);
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).id, QStringLiteral("g1-1"));
        // Sections taken from the open song carry no song index, which is also how isOwnSong
        // recognises them when no running-order song is open.
        QCOMPARE(sections.at(0).songIndex, none());
        QCOMPARE(sections.at(1).documentSize, QSizeF(1024, 768));
        QVERIFY(!sections.at(0).startsSong);
        QCOMPARE(focusedSongKey(inputs), none());

        // No open song: the standard size.
        inputs.openSongSize.reset();
        QCOMPARE(gridSections(inputs).at(0).documentSize, QSizeF(1920, 1080));

        BrowseSection first{
            QStringLiteral("0-g1-1"), 0, QStringLiteral("첫 곡"), QStringLiteral("k0"), verse, true, QSizeF(800, 600),
            {entry(0, "a")}};
        BrowseSection second{QStringLiteral("1-x-1"),
                             1,
                             QStringLiteral("둘째 곡"),
                             QStringLiteral("k1"),
                             chorus,
                             true,
                             QSizeF(1920, 1080),
                             {entry(0, "x"), entry(1, "y")}};
        // From here both sources are filled, so the checks show which one wins. The running order
        // is used when the toggle is on and it has sections; failing either, the open song's
        // sections are shown.
        inputs.browseSections = {first, second};
        inputs.browseSongIndex = 1;
        sections = gridSections(inputs);
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(1).songIndex, std::optional<int>(1));
        QCOMPARE(sections.at(1).songTitle, std::optional<QString>(QStringLiteral("둘째 곡")));
        QCOMPARE(sections.at(0).songKey, std::optional<QString>(QStringLiteral("k0")));
        // The size comes from the section's own song. The open song's size is unset at this point
        // and plays no part.
        QCOMPARE(sections.at(0).documentSize, QSizeF(800, 600));
        QVERIFY(sections.at(1).startsSong);
        // The focused key is the open song's index in the running order, not the "k1" string held
        // in songKey.
        QCOMPARE(focusedSongKey(inputs), std::optional<int>(1));
        // Shown, but the toggle is off: the open song's sections.
        inputs.showsRunningOrder = false;
        QCOMPARE(gridSections(inputs).at(0).id, QStringLiteral("g1-1"));
    }

    void repeatedGroupCellsHaveTheirOwnIdentity()
    {
        const SlideGroupPtr chorus = test::groupWith({}, QStringLiteral("후렴"), QStringLiteral("g"));
        const SectionEntry slide = entry(0, QStringLiteral("s"));
        const GridSection first{QStringLiteral("g-1"), {}, {}, {}, false, chorus, {}, {slide}};
        GridSection again = first;
        again.id = QStringLiteral("g-2");
        // The same slide at a later index, as when an arrangement repeats a group. An id made of
        // the uuid alone would give both cells one identity; the section id and number in front of
        // it keep them apart.
        again.entries = {SectionEntry{3, slide.slide}};
        QCOMPARE(entryID(first, first.entries.at(0)), QStringLiteral("g-1#0#s"));
        QVERIFY(entryID(first, first.entries.at(0)) != entryID(again, again.entries.at(0)));
    }

    void songPositions_data()
    {
        QTest::addColumn<bool>("showsRunningOrder");
        QTest::addColumn<bool>("hasSections");
        QTest::addColumn<std::optional<int>>("browseSongIndex");
        QTest::addColumn<std::optional<int>>("songIndex");
        QTest::addColumn<bool>("isOwn");
        QTest::addColumn<bool>("isAfter");
        // Two empty indices count as equal, so without a running order the cells belong to the
        // open song.
        QTest::newRow("open song alone") << false << false << none() << none() << true << false;
        QTest::newRow("running order, the open song")
            << true << true << std::optional(1) << std::optional(1) << true << false;
        QTest::newRow("running order, before the open song")
            << true << true << std::optional(1) << std::optional(0) << false << false;
        QTest::newRow("running order, after the open song")
            << true << true << std::optional(1) << std::optional(2) << false << true;
        // An empty optional compares less than any value, so a bare "song index > open index"
        // would put song 0 after an open song that does not exist. The rule must check that one is
        // open.
        QTest::newRow("running order, nothing open") << true << true << none() << std::optional(0) << false << false;
        // Index 1 is greater than 0 here and in the next row, yet neither counts as after the open
        // song: that needs the running order both switched on and filled.
        QTest::newRow("running order still empty")
            << true << false << std::optional(0) << std::optional(1) << false << false;
        QTest::newRow("running order hidden")
            << false << true << std::optional(0) << std::optional(1) << false << false;
    }

    void songPositions()
    {
        QFETCH(bool, showsRunningOrder);
        QFETCH(bool, hasSections);
        QFETCH(std::optional<int>, browseSongIndex);
        QFETCH(std::optional<int>, songIndex);
        QFETCH(bool, isOwn);
        QFETCH(bool, isAfter);
        GridInputs inputs;
        inputs.showsRunningOrder = showsRunningOrder;
        // One default section is enough, since these rules depend on whether the list is empty and
        // not on its contents.
        if (hasSections)
            inputs.browseSections = {BrowseSection{}};
        inputs.browseSongIndex = browseSongIndex;
        QCOMPARE(isOwnSong(songIndex, browseSongIndex), isOwn);
        QCOMPARE(isAfterOpenSong(inputs, songIndex), isAfter);
        QCOMPARE(showsSectionHeaders(inputs, false), showsRunningOrder && hasSections);
    }

    void groupIDsFollowSectionsButNotArrangements()
    {
        const SlideGroupPtr a = test::groupWith({}, QStringLiteral("A"), QStringLiteral("ga"));
        const SlideGroupPtr b = test::groupWith({}, QString(), QStringLiteral("gb"));
        // Group "ga" appears twice and "gb" has an empty name. Both the repeat and the unnamed
        // group must keep their place in the id list.
        const QList<SlideSection> sections{{"ga-1", a, {}}, {"gb-1", b, {}}, {"ga-2", a, {}}};
        QCOMPARE(groupIDs(sections, false), (QStringList{"ga", "gb", "ga"}));
        // A repeated id does not prevent reordering as long as a different one is present. Two
        // equal ids or an empty list leave nothing to reorder.
        QVERIFY(canReorderGroups(groupIDs(sections, false)));
        QCOMPARE(groupIDs(sections, true), QStringList());
        QVERIFY(!canReorderGroups({"ga", "ga"}));
        QVERIFY(!canReorderGroups({}));
    }

    // Spacing is the next block's top less the previous block's bottom. With the frames used in
    // the test, "a" ends at 10 + 50 = 60 and "b" starts at 78, giving 18. In reverse order the
    // result would be 10 - 118 = -108, which is held at 0. Fewer than two blocks fall back to 24.
    void spacing_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<double>("spacing");
        QTest::newRow("two measured blocks") << QStringList{"a", "b"} << 18.0;
        QTest::newRow("unmeasured ids are skipped") << QStringList{"x", "a", "y", "b"} << 18.0;
        QTest::newRow("one block") << QStringList{"a"} << 24.0;
        QTest::newRow("overlapping blocks") << QStringList{"b", "a"} << 0.0;
        QTest::newRow("none") << QStringList{} << 24.0;
    }

    void spacing()
    {
        QFETCH(QStringList, ids);
        QFETCH(double, spacing);
        const QHash<QString, QRectF> frames{{"a", QRectF(0, 10, 100, 50)}, {"b", QRectF(0, 78, 100, 40)}};
        QCOMPARE(groupSpacing(ids, frames), spacing);
    }

    // k is the position the group ends up in, while the destination is an insertion gap counted
    // with the group still in its old place. Moving down therefore adds one: from 1 to 2 means gap
    // 3. Moving up or staying gives k itself.
    void groupDestinations_data()
    {
        QTest::addColumn<int>("oldPosition");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("destination");
        QTest::newRow("second below the third") << 1 << 2 << 3;
        QTest::newRow("third to the top") << 2 << 0 << 0;
        QTest::newRow("where it was") << 1 << 1 << 1;
    }

    void groupDestinations()
    {
        QFETCH(int, oldPosition);
        QFETCH(int, k);
        QFETCH(int, destination);
        QCOMPARE(groupDropDestination(oldPosition, k), destination);
    }

    void flags_data()
    {
        // The five flags are, in order: live, staged, selected, drop target and landed.
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("previewProgram");
        QTest::addColumn<int>("index");
        QTest::addColumn<CellFlags>("flags");
        // Slide 2 is live, 3 staged, 2 and 4 selected, 4 the drop target, 5 just landed.
        QTest::newRow("live and selected") << true << false << 2 << CellFlags{true, false, true, false, false};
        QTest::newRow("staged in preview/program") << true << true << 3 << CellFlags{false, true, false, false, false};
        // Index 3 is the preview index, but staging shows only in preview/program mode.
        QTest::newRow("staged index in direct mode") << true << false << 3 << CellFlags{};
        QTest::newRow("selected drop target") << true << true << 4 << CellFlags{false, false, true, true, false};
        QTest::newRow("landed") << true << true << 5 << CellFlags{false, false, false, false, true};
        // Live, preview, selection, drop and landed indices refer to the open song. Another song's
        // cell can have the same index, so a cell that is not the song's own gets no flags, even
        // though 2 is both live and selected.
        QTest::newRow("other song's cell at the live index") << false << true << 2 << CellFlags{};
        QTest::newRow("other song's cell at the landed index") << false << true << 5 << CellFlags{};
    }

    void flags()
    {
        QFETCH(bool, own);
        QFETCH(bool, previewProgram);
        QFETCH(int, index);
        QFETCH(CellFlags, flags);
        CellInputs inputs;
        inputs.isOwnSong = own;
        inputs.index = index;
        inputs.liveIndex = 2;
        inputs.previewIndex = 3;
        inputs.previewProgram = previewProgram;
        inputs.selection = {2, 4};
        inputs.dropTarget = 4;
        inputs.landed = {5};
        QCOMPARE(cellFlags(inputs), flags);
    }

    // The two rules fall back in different orders. A group starts at the smallest selected index,
    // then the staged slide, then the live one. Editing ignores the selection and takes live
    // before staged. Both end at 0.
    void startAndEditIndices_data()
    {
        QTest::addColumn<QSet<int>>("selection");
        QTest::addColumn<std::optional<int>>("preview");
        QTest::addColumn<std::optional<int>>("live");
        QTest::addColumn<int>("groupStart");
        QTest::addColumn<int>("edited");
        QTest::newRow("smallest selected") << QSet<int>{5, 2} << std::optional(6) << std::optional(4) << 2 << 4;
        QTest::newRow("staged before live for a group")
            << QSet<int>{} << std::optional(6) << std::optional(4) << 6 << 4;
        QTest::newRow("live alone") << QSet<int>{} << none() << std::optional(7) << 7 << 7;
        QTest::newRow("staged alone") << QSet<int>{} << std::optional(3) << none() << 3 << 3;
        QTest::newRow("nothing") << QSet<int>{} << none() << none() << 0 << 0;
    }

    void startAndEditIndices()
    {
        QFETCH(QSet<int>, selection);
        QFETCH(std::optional<int>, preview);
        QFETCH(std::optional<int>, live);
        QFETCH(int, groupStart);
        QFETCH(int, edited);
        // The two calls take preview and live in opposite order. Both are std::optional<int>, so a
        // swap would compile; the rows with 6 and 4 would catch it.
        QCOMPARE(groupStartIndex(selection, preview, live), groupStart);
        QCOMPARE(editCurrentSlide(live, preview), edited);
    }

    // A key press moves the width by 40 points and the result is then held between 120 and 420.
    // Reset ignores the current width and gives 220.
    void cellWidthKeys_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<CellWidthKey>("key");
        QTest::addColumn<double>("result");
        QTest::newRow("larger stops at 420") << 400.0 << CellWidthKey::larger << 420.0;
        QTest::newRow("larger") << 220.0 << CellWidthKey::larger << 260.0;
        QTest::newRow("smaller stops at 120") << 130.0 << CellWidthKey::smaller << 120.0;
        QTest::newRow("reset") << 333.0 << CellWidthKey::reset << 220.0;
        // The step comes before the limit: 900 - 40 = 860, held at 420. Limiting first would give
        // 380.
        QTest::newRow("a stored width out of range comes back in") << 900.0 << CellWidthKey::smaller << 420.0;
    }

    void cellWidthKeys()
    {
        QFETCH(double, width);
        QFETCH(CellWidthKey, key);
        QFETCH(double, result);
        QCOMPARE(adjustedCellWidth(width, key), result);
    }

    void summaries_data()
    {
        QTest::addColumn<int>("changed");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("text");
        // Without failures the text names the changed songs and those that already had the ratio,
        // even when both counts are 0.
        QTest::newRow("seven of ten") << 7 << QStringList{} << 3 << "7곡을 바꿨습니다. 3곡은 이미 그 비율입니다.";
        QTest::newRow("empty library") << 0 << QStringList{} << 0 << "0곡을 바꿨습니다. 0곡은 이미 그 비율입니다.";
        // With failures the text changes form: it gives the full failure count but lists just the
        // first three names.
        QTest::newRow("five failures, three named")
            << 7 << QStringList{"a.pro6", "b.vesperon", "c.pro", "d.pro", "e.pro"} << 0
            << "7곡을 바꿨고 5곡은 실패했습니다: a.pro6, b.vesperon, c.pro";
        // The four skipped songs do not appear, because the failure form leaves that count out.
        QTest::newRow("one failure") << 0 << QStringList{"x.pro"} << 4 << "0곡을 바꿨고 1곡은 실패했습니다: x.pro";
    }

    void summaries()
    {
        QFETCH(int, changed);
        QFETCH(QStringList, failed);
        QFETCH(int, skipped);
        QFETCH(QString, text);
        BulkResizeResult result;
        // The changed songs are a list whose length is reported, so placeholder titles will do.
        // Failures pair a name with a reason, and the reason stays out of the summary; skipped is
        // a plain number.
        for (int i = 0; i < changed; ++i)
            result.changed.append(QStringLiteral("song %1").arg(i));
        for (const QString& name : failed)
            result.failed.append({name, QStringLiteral("열 수 없음")});
        result.skipped = skipped;
        QCOMPARE(resizeSummary(result), text);
        QCOMPARE(resizeSummaryTitle(), QStringLiteral("라이브러리 비율 변경"));
    }
};

// The guiless main creates a QCoreApplication, so these tests run without a window system and must
// not come to need one. The moc include follows because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(tst_SlideGridRules)
#include "tst_SlideGridRules.moc"
