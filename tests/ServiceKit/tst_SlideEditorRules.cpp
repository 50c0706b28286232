// The slide editor window's pure rules: the sheet's size, the edited slide
// after each slide command, row highlighting, the drop decision and the
// inspector's reference box.
#include <ServiceKit/Editor/InspectorBox.h>
#include <ServiceKit/Editor/SlideEditorRules.h>
#include <ServiceKit/SlideGrid/SlideThumbnailCache.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::SlideEditorRules;

namespace {

using OptInt = std::optional<int>;

// Leaving byHand empty gives an element with no placedByHand value at all, which is the state the
// tests use for a box that has not been placed by hand. The flag is set after construction because
// it is not among the constructor arguments used here.
TextElement boxAt(const RVRect3D& frame, std::optional<bool> byHand = std::nullopt)
{
    TextElement element(QStringLiteral("T"), frame, VerticalAlignment::middle, 1, false, false, std::nullopt,
                        std::nullopt, {});
    element.placedByHand = byHand;
    return element;
}

// Returns an optional so the result can go straight into a std::optional<TextTemplate> column. The
// template starts out empty, so the box is the one thing set on it besides its name.
std::optional<TextTemplate> templateWithBox(const TextTemplate::Box& box)
{
    TextTemplate made = TextTemplate::empty(QStringLiteral("예배"));
    made.box = box;
    return made;
}

} // namespace

// The macro has to stand at global scope, outside the anonymous namespace and ahead of the first
// addColumn or QFETCH that uses the type. OptInt is an alias, so this one line covers the OptInt
// columns as well.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QSize>)
Q_DECLARE_METATYPE(QSet<int>)
Q_DECLARE_METATYPE(RVRect3D)
Q_DECLARE_METATYPE(InspectorBox::Side)
Q_DECLARE_METATYPE(std::optional<TextTemplate>)

class tst_SlideEditorRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The sheet leaves 48 points of the available area in each direction and is then held between
    // 900 x 600 and 1700 x 1020. Laptop: 1440 - 48 = 1392 and 875 - 48 = 827.
    void sheetSizeFollowsTheScreen_data()
    {
        QTest::addColumn<std::optional<QSize>>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("laptop") << std::optional<QSize>(QSize(1440, 875)) << QSize(1392, 827);
        QTest::newRow("large") << std::optional<QSize>(QSize(2560, 1415)) << QSize(1700, 1020);
        // The minimum wins over the screen: 800 - 48 = 752 is raised to 900 and 600 - 48 = 552 to
        // 600, so the sheet may be wider than the available area.
        QTest::newRow("small") << std::optional<QSize>(QSize(800, 600)) << QSize(900, 600);
        // The two directions are limited independently: 1920 - 48 = 1872 is cut to 1700, while
        // 1040 - 48 = 992 stays as it is.
        QTest::newRow("full HD") << std::optional<QSize>(QSize(1920, 1040)) << QSize(1700, 992);
        // Without a screen the result equals that of a 1440 x 900 area.
        QTest::newRow("no screen") << std::optional<QSize>() << QSize(1392, 852);
    }
    void sheetSizeFollowsTheScreen()
    {
        QFETCH(std::optional<QSize>, available);
        QFETCH(QSize, size);
        QCOMPARE(sheetSize(available), size);
    }

    // "슬라이드" and "복제" insert after an anchor; "삭제" removes the row.
    void slideCommandsMoveTheEditedSlide_data()
    {
        // A row of -1 marks commands that take no row: "add" works from the edited slide, while
        // "duplicate" and "delete" work from the row the command was given on.
        QTest::addColumn<QString>("command");
        QTest::addColumn<OptInt>("editing");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("countBefore");
        QTest::addColumn<OptInt>("editingAfter");
        // With slides present but none edited, the first slide serves as anchor, so the new slide
        // lands at index 1.
        QTest::newRow("add, none edited") << "add" << OptInt() << -1 << 4 << OptInt(1);
        // A song without slides has no anchor, so nothing is inserted and the edited index stays
        // empty.
        QTest::newRow("add, no slides") << "add" << OptInt() << -1 << 0 << OptInt();
        QTest::newRow("add after the last") << "add" << OptInt(3) << -1 << 4 << OptInt(4);
        QTest::newRow("add in the middle") << "add" << OptInt(1) << -1 << 4 << OptInt(2);
        QTest::newRow("duplicate the last") << "duplicate" << OptInt(0) << 3 << 4 << OptInt(4);
        // The copy becomes the edited slide wherever editing was before: slide 3 was edited, row 0
        // is duplicated, and index 1 is edited afterwards.
        QTest::newRow("duplicate the first") << "duplicate" << OptInt(3) << 0 << 4 << OptInt(1);
        QTest::newRow("delete the last") << "delete" << OptInt(3) << 3 << 4 << OptInt(2);
        // Deleting does not follow the slide edited before. Slide 2 was edited, but after row 0 is
        // removed the index is 0, the slide that moved up into the gap.
        QTest::newRow("delete the first") << "delete" << OptInt(2) << 0 << 4 << OptInt(0);
        // The rule answers 0 even when no slide remains, so an index from it is no proof that a
        // slide exists at that place.
        QTest::newRow("delete the only") << "delete" << OptInt(0) << 0 << 1 << OptInt(0);
    }
    void slideCommandsMoveTheEditedSlide()
    {
        QFETCH(QString, command);
        QFETCH(OptInt, editing);
        QFETCH(int, row);
        QFETCH(int, countBefore);
        QFETCH(OptInt, editingAfter);
        OptInt result;
        if (command == QLatin1String("add")) {
            // The anchor is worked out from the count before the insert, whereas indexAfterInsert
            // and indexAfterDelete take the count the song has once the command is done.
            const OptInt anchor = addAnchor(editing, countBefore);
            if (anchor)
                result = indexAfterInsert(*anchor, countBefore + 1);
        } else if (command == QLatin1String("duplicate")) {
            result = indexAfterInsert(row, countBefore + 1);
        } else {
            result = indexAfterDelete(row, countBefore - 1);
        }
        QCOMPARE(result, editingAfter);
    }

    // The edited row is the fixed end of a shift range; the highlighted set passed in does not
    // supply one. Results are sets, so the order of clicking leaves no trace in them.
    void clickHighlightsRows_data()
    {
        QTest::addColumn<QSet<int>>("before");
        QTest::addColumn<OptInt>("editing");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QSet<int>>("after");
        QTest::newRow("plain") << QSet<int>{1, 2} << OptInt(1) << 4 << false << false << QSet<int>{4};
        QTest::newRow("shift down") << QSet<int>{} << OptInt(1) << 4 << false << true << QSet<int>{1, 2, 3, 4};
        QTest::newRow("shift up") << QSet<int>{} << OptInt(4) << 1 << false << true << QSet<int>{1, 2, 3, 4};
        // Shift needs an edited row to start from. Without one the click acts like a plain click:
        // the earlier highlight {2} is dropped and just row 3 remains.
        QTest::newRow("shift, none edited") << QSet<int>{2} << OptInt() << 3 << false << true << QSet<int>{3};
        QTest::newRow("ctrl adds") << QSet<int>{1} << OptInt(1) << 3 << true << false << QSet<int>{1, 3};
        // Ctrl toggles the row, and the highlight may become empty even though slide 2 is still
        // the edited one.
        QTest::newRow("ctrl removes the only") << QSet<int>{2} << OptInt(2) << 2 << true << false << QSet<int>{};
        // With shift in charge the result would be {0, 1, 2, 3}; ctrl takes precedence and toggles
        // row 3 alone.
        QTest::newRow("ctrl wins over shift") << QSet<int>{0} << OptInt(0) << 3 << true << true << QSet<int>{0, 3};
    }
    void clickHighlightsRows()
    {
        QFETCH(QSet<int>, before);
        QFETCH(OptInt, editing);
        QFETCH(int, row);
        QFETCH(bool, control);
        QFETCH(bool, shift);
        QFETCH(QSet<int>, after);
        QCOMPARE(clickedSelection(before, editing, row, control, shift), after);
    }

    // After a group edit the edited slide is found again by its uuid.
    void editedSlideIsFoundAgainByUuid_data()
    {
        QTest::addColumn<OptInt>("editing");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<OptInt>("result");
        const QStringList moved{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("b")};
        QTest::newRow("moved to the end") << OptInt(1) << "b" << moved << OptInt(3);
        // When the uuid is not in the new order the old index is kept, here 1, rather than
        // cleared. It then points at whichever slide stands there now.
        QTest::newRow("gone") << OptInt(1) << "x" << moved << OptInt(1);
        QTest::newRow("none edited") << OptInt() << "" << moved << OptInt();
    }
    void editedSlideIsFoundAgainByUuid()
    {
        QFETCH(OptInt, editing);
        QFETCH(QString, uuid);
        QFETCH(QStringList, after);
        QFETCH(OptInt, result);
        // The test data writes "no edited slide" as an empty uuid, which is turned into an empty
        // optional before the call.
        const std::optional<QString> edited = uuid.isEmpty() ? std::nullopt : std::optional<QString>(uuid);
        QCOMPARE(reaimedIndex(editing, edited, after), result);
    }

    // Two steps are checked as one chain: the column width gives the cell width, and the thumbnail
    // cache turns that into the width it renders at. The 148 and 20 point columns both end at 320,
    // so a narrow column does not shrink the rendering further.
    void thumbnailWidthFollowsTheColumn_data()
    {
        QTest::addColumn<double>("column");
        QTest::addColumn<double>("rendered");
        QTest::newRow("ideal") << 280.0 << 480.0;
        QTest::newRow("narrowest") << 148.0 << 320.0;
        QTest::newRow("widest") << 560.0 << 640.0;
        QTest::newRow("collapsed") << 20.0 << 320.0;
    }
    void thumbnailWidthFollowsTheColumn()
    {
        QFETCH(double, column);
        QFETCH(double, rendered);
        // The 20 point column is the reason for this check: whatever the cell loses to its
        // surroundings, its width must not turn negative.
        QVERIFY(thumbnailCellWidth(column) >= 0);
        QCOMPARE(SlideThumbnailCache::widthForCell(thumbnailCellWidth(column)), rendered);
    }

    // Groups "AABB" (or six rows of one group): which drops edit the song,
    // the new order, where the picked rows land and where the edited slide goes.
    void dropDecision_data()
    {
        // Gaps are counted in the rows before the move: gap 0 is above the first row and gap 4 is
        // below the last of four. The order column lists old row numbers in their new places, and
        // landing holds the new places of the picked rows.
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<int>("gap");
        QTest::addColumn<OptInt>("target");
        QTest::addColumn<OptInt>("editing");
        QTest::addColumn<bool>("arrangement");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QList<int>>("landing");
        QTest::addColumn<OptInt>("editingAfter");
        QTest::newRow("back where it was") << "AABB" << QList<int>{1} << 1 << OptInt(1) << OptInt(1) << false << false
                                           << QList<int>{0, 1, 2, 3} << QList<int>{} << OptInt(1);
        // The order stays the same, yet this is an edit: row 1 leaves group A and joins the group
        // of target row 2. Comparing the orders alone would miss it.
        QTest::newRow("joins the next group") << "AABB" << QList<int>{1} << 2 << OptInt(2) << OptInt(1) << false << true
                                              << QList<int>{0, 1, 2, 3} << QList<int>{1} << OptInt(1);
        // Gap 3 lies after rows 0, 1 and 2. Taking row 0 out shifts the rest up by one, so the
        // slide lands at 3 - 1 = 2.
        QTest::newRow("down into the next group") << "AABB" << QList<int>{0} << 3 << OptInt(2) << OptInt(0) << false
                                                  << true << QList<int>{1, 2, 0, 3} << QList<int>{2} << OptInt(2);
        // The rows are picked as 1, 0 but land as 0, 1: they keep their order in the list, not the
        // order of picking. Edited slide 3 is second in the new order, hence index 1.
        QTest::newRow("two rows to the end") << "AABB" << QList<int>{1, 0} << 4 << OptInt(3) << OptInt(3) << false
                                             << true << QList<int>{2, 3, 0, 1} << QList<int>{2, 3} << OptInt(1);
        QTest::newRow("edited slide dragged") << "AAAAAA" << QList<int>{2} << 5 << OptInt(4) << OptInt(2) << false
                                              << true << QList<int>{0, 1, 3, 4, 2, 5} << QList<int>{4} << OptInt(4);
        // The edited slide is not dragged but still shifts: row 2 leaves from above it, so old row
        // 3 is now at index 2.
        QTest::newRow("another slide edited") << "AAAAAA" << QList<int>{2} << 5 << OptInt(4) << OptInt(3) << false
                                              << true << QList<int>{0, 1, 3, 4, 2, 5} << QList<int>{4} << OptInt(2);
        QTest::newRow("no target row") << "AABB" << QList<int>{3} << 0 << OptInt() << OptInt() << false << true
                                       << QList<int>{3, 0, 1, 2} << QList<int>{0} << OptInt();
        // An applied arrangement blocks the edit. The order is still the one the drop would have
        // given, but landing is empty and the edited index stays 0, so movesSlides has to be read
        // before the order is used.
        QTest::newRow("arrangement applied") << "AABB" << QList<int>{0} << 3 << OptInt(2) << OptInt(0) << true << false
                                             << QList<int>{1, 2, 0, 3} << QList<int>{} << OptInt(0);
    }
    void dropDecision()
    {
        QFETCH(QString, groups);
        QFETCH(QList<int>, picked);
        QFETCH(int, gap);
        QFETCH(OptInt, target);
        QFETCH(OptInt, editing);
        QFETCH(bool, arrangement);
        QFETCH(bool, moves);
        QFETCH(QList<int>, order);
        QFETCH(QList<int>, landing);
        QFETCH(OptInt, editingAfter);
        // Groups are told apart by address: decideDrop gets untyped pointers, so two distinct
        // objects are enough and their values play no part.
        static const int groupA = 0;
        static const int groupB = 1;
        DropInput input;
        for (const QChar group : groups)
            input.rowGroups << (group == u'A' ? static_cast<const void*>(&groupA) : static_cast<const void*>(&groupB));
        input.picked = picked;
        input.gap = gap;
        input.targetRow = target;
        input.editing = editing;
        input.arrangementApplied = arrangement;
        const DropDecision decision = decideDrop(input);
        QCOMPARE(decision.movesSlides, moves);
        QCOMPARE(decision.order, order);
        QCOMPARE(decision.landing, landing);
        QCOMPARE(decision.editingAfter, editingAfter);
    }

    // The rows show whole reference pixels of where the box is drawn.
    void shownBox_data()
    {
        // A shown box is measured on a 1920 x 1080 reference, and its x and y are the distance of
        // the box's centre from the slide's centre. Frame 300, 200, 800 x 500 has its centre at
        // 700, 450, which gives 700 - 960 = -260 and 450 - 540 = -90.
        QTest::addColumn<QSizeF>("document");
        QTest::addColumn<std::optional<TextTemplate>>("active");
        QTest::addColumn<RVRect3D>("frame");
        QTest::addColumn<bool>("byHand");
        QTest::addColumn<QRectF>("box");
        const auto boxed = templateWithBox(TextTemplate::Box{100, -50, 1600, 800});
        QTest::newRow("follows the template")
            << QSizeF(1920, 1080) << boxed << RVRect3D{300, 200, 0, 800, 500} << false << QRectF(100, -50, 1600, 800);
        QTest::newRow("placed by hand") << QSizeF(1920, 1080) << boxed << RVRect3D{300, 200, 0, 800, 500} << true
                                        << QRectF(-260, -90, 800, 500);
        QTest::newRow("no template") << QSizeF(1920, 1080) << std::optional<TextTemplate>()
                                     << RVRect3D{300, 200, 0, 800, 500} << false << QRectF(-260, -90, 800, 500);
        QTest::newRow("template without box")
            << QSizeF(1920, 1080) << std::optional<TextTemplate>(TextTemplate::empty(QStringLiteral("빈")))
            << RVRect3D{300, 200, 0, 800, 500} << false << QRectF(-260, -90, 800, 500);
        // Each direction has its own scale, 1920 / 1024 = 1.875 and 1080 / 768 = 1.40625. Width
        // 500 becomes 937.5, shown as 938; the centre is 450 - 512 = -62 from the middle, which
        // becomes -116.25, shown as -116.
        QTest::newRow("1024 x 768") << QSizeF(1024, 768) << std::optional<TextTemplate>()
                                    << RVRect3D{200, 100, 0, 500, 300} << false << QRectF(-116, -188, 938, 422);
        // A document without a size offers nothing to scale by, so the frame is ignored and a
        // fixed, centred box is shown.
        QTest::newRow("no size") << QSizeF(0, 0) << std::optional<TextTemplate>() << RVRect3D{200, 100, 0, 500, 300}
                                 << false << QRectF(0, 0, 1728, 908);
    }
    void shownBox()
    {
        QFETCH(QSizeF, document);
        QFETCH(std::optional<TextTemplate>, active);
        QFETCH(RVRect3D, frame);
        QFETCH(bool, byHand);
        QFETCH(QRectF, box);
        const TextElement element = boxAt(frame, byHand ? std::optional<bool>(true) : std::nullopt);
        const TextTemplate::Box shown = InspectorBox::shownBox(element, active, document);
        // QRectF merely carries the four numbers for the comparison; its x and y hold centre
        // offsets here, not a top left corner.
        QCOMPARE(QRectF(shown.x, shown.y, shown.width, shown.height), box);
    }

    // One value changed: the frame is written from the shown box and the box
    // keeps its own place from then on.
    void applyBoxEdit_data()
    {
        QTest::addColumn<QSizeF>("document");
        QTest::addColumn<std::optional<TextTemplate>>("active");
        QTest::addColumn<RVRect3D>("frame");
        QTest::addColumn<InspectorBox::Side>("side");
        QTest::addColumn<double>("value");
        QTest::addColumn<RVRect3D>("written");
        const auto boxed = templateWithBox(TextTemplate::Box{100, -50, 1600, 800});
        // The edit starts from the box on show, not from the element's own frame. With x set to 0
        // the centre is at 960, 490, so a 1600 x 800 box begins at 960 - 800 = 160 and 490 - 400 =
        // 90.
        QTest::newRow("X from the template's box") << QSizeF(1920, 1080) << boxed << RVRect3D{300, 200, 0, 800, 500}
                                                   << InspectorBox::Side::x << 0.0 << RVRect3D{160, 90, 0, 1600, 800};
        // A new size grows or shrinks the box about its centre: the centre stays at 960 + 100 =
        // 1060, so the left edge moves to 1060 - 500 = 560.
        QTest::newRow("width from the template's box")
            << QSizeF(1920, 1080) << boxed << RVRect3D{300, 200, 0, 800, 500} << InspectorBox::Side::width << 1000.0
            << RVRect3D{560, 90, 0, 1000, 800};
        // The frame starts with a z of 7 to show that an edit resets it to 0. The centre stays at
        // 450, so the top becomes 450 - 150 = 300.
        QTest::newRow("height of its own frame")
            << QSizeF(1920, 1080) << std::optional<TextTemplate>() << RVRect3D{300, 200, 7, 800, 500}
            << InspectorBox::Side::height << 300.0 << RVRect3D{300, 300, 0, 800, 300};
        // The sides that were not edited are written back from their rounded values too: width 500
        // is shown as 938 and returns as 938 * 1024 / 1920, about 500.27.
        QTest::newRow("Y on 1024 x 768") << QSizeF(1024, 768) << std::optional<TextTemplate>()
                                         << RVRect3D{200, 100, 0, 500, 300} << InspectorBox::Side::y << 0.0
                                         << RVRect3D{200, 329 * 768 / 1080.0, 0, 938 * 1024 / 1920.0,
                                                     422 * 768 / 1080.0};
    }
    void applyBoxEdit()
    {
        QFETCH(QSizeF, document);
        QFETCH(std::optional<TextTemplate>, active);
        QFETCH(RVRect3D, frame);
        QFETCH(InspectorBox::Side, side);
        QFETCH(double, value);
        QFETCH(RVRect3D, written);
        TextElement element = boxAt(frame);
        InspectorBox::applyBoxEdit(element, document, active, {side, value});
        QCOMPARE(element.frame.x, written.x);
        QCOMPARE(element.frame.y, written.y);
        QCOMPARE(element.frame.z, 0.0);
        QCOMPARE(element.frame.width, written.width);
        QCOMPARE(element.frame.height, written.height);
        QCOMPARE(element.placedByHand, std::optional<bool>(true));
        // Read back, the changed value is what was set.
        const TextTemplate::Box shown = InspectorBox::shownBox(element, active, document);
        // The array must list the values in the order of the Side enumerators, because the side is
        // used as its index below.
        const double values[] = {shown.x, shown.y, shown.width, shown.height};
        QCOMPARE(values[int(side)], value);
    }

    // The step column is the number of steps per unit, not the size of one: the value is
    // multiplied by it, rounded and divided again. 0.34 * 10 = 3.4 rounds to 3 and gives 0.3.
    void sliderStepsRoundHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("stepped");
        QTest::newRow("whole") << 12.5 << 1.0 << 13.0;
        QTest::newRow("negative whole") << -12.5 << 1.0 << -13.0;
        QTest::newRow("tenths") << 0.34 << 10.0 << 0.3;
        QTest::newRow("hundredths") << 0.125 << 100.0 << 0.13;
    }
    void sliderStepsRoundHalvesAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(double, stepped);
        QCOMPARE(InspectorBox::steppedValue(value, step), stepped);
    }
};

// These tests call plain functions on values, so a core application without a GUI is enough. A
// test that needs windows or pixmaps would require QTEST_MAIN instead.
QTEST_GUILESS_MAIN(tst_SlideEditorRules)
#include "tst_SlideEditorRules.moc"
