// The stage layout editor's draft: what a drag, a tap, adding, removing and
// tidying leave to be stored, and what a change of layout clears.
#include <ServiceKit/Stage/StageLayoutDraft.h>

#include <QTest>

using namespace vesperon;
using Frame = StageLayout::GridFrame;

// The cases play the editor's part against a StageLayoutDraft. A stored layout is passed in with
// the calls, frames and a selection build up in the draft, and what comes back is a layout the
// caller would have to save. The draft leaves the passed layout as it is, so shown() and stored
// can differ until commit() hands the result over.
class tst_StageLayoutDraft : public QObject {
    Q_OBJECT

private slots:
    void aDragStoresOnceWithTheLastFrame()
    {
        const StageLayout stored = StageLayout::leader();
        const QUuid clock = stored.widgets[2].id;
        StageLayoutDraft editing;
        editing.change(stored, clock, {7, 4, 4, 3});
        // Column 20 cannot hold a tile 4 wide on a 12-column grid, so the frame is pushed back to
        // column 12 - 4 = 8. The earlier {7, 4, 4, 3} leaves no trace.
        editing.change(stored, clock, {20, 4, 4, 3});
        QCOMPARE(editing.shown(stored).widgets[2].frame, (Frame{8, 4, 4, 3}));
        // The store still holds the layout as it was before the gesture.
        QCOMPARE(stored.widgets[2].frame, (Frame{8, 5, 4, 3}));
        const std::optional<StageLayout> toStore = editing.commit();
        QVERIFY(toStore);
        QCOMPARE(toStore->widgets[2].frame, (Frame{8, 4, 4, 3}));
        // The first commit took the draft with it, so a second one has nothing to give and shown()
        // falls back to the stored layout.
        QCOMPARE(editing.commit(), std::nullopt);
        QCOMPARE(editing.shown(stored), stored);
    }

    void aTapStoresNothing()
    {
        StageLayoutDraft editing;
        // A selection without a change() makes no draft, and commit() goes by the draft alone.
        editing.selectedWidget = StageLayout::leader().widgets[0].id;
        QCOMPARE(editing.commit(), std::nullopt);
    }

    void addSelectsTheNewWidget()
    {
        const StageLayout stored = StageLayout::simple();
        StageLayoutDraft editing;
        // Shrinking the single widget to the left half frees columns 6 to 11, which is where the
        // clock lands below.
        editing.change(stored, stored.widgets[0].id, {0, 0, 6, 8});
        const StageLayout added = editing.add(stored, StageLayout::Kind::clock);
        QCOMPARE(added.widgets.size(), 2);
        // Added to the layout as shown, the draft's frame included.
        QCOMPARE(added.widgets[0].frame, (Frame{0, 0, 6, 8}));
        QCOMPARE(added.widgets[1].frame, (Frame{6, 0, 6, 4}));
        QCOMPARE(editing.selectedWidget, std::optional<QUuid>(added.widgets[1].id));
        // The draft's frame is already part of the returned layout, so keeping the draft as well
        // would leave it to be stored again.
        QCOMPARE(editing.draft, std::nullopt);
        // The new id exists in the returned layout but not in stored, so the lookup must be given
        // added.
        QCOMPARE(editing.selectedIn(added)->kind(), StageLayout::Kind::clock);
    }

    void removeTheSelectedWidget()
    {
        const StageLayout stored = StageLayout::leader();
        StageLayoutDraft editing;
        // Nothing selected and a selection that names no widget of this layout both give nullopt,
        // so a caller has nothing to save in either case.
        QCOMPARE(editing.removeSelected(stored), std::nullopt);
        editing.selectedWidget = QUuid::createUuid();
        QCOMPARE(editing.removeSelected(stored), std::nullopt);
        editing.selectedWidget = stored.widgets[1].id;
        const std::optional<StageLayout> removed = editing.removeSelected(stored);
        QVERIFY(removed);
        QCOMPARE(removed->widgets.size(), 2);
        QCOMPARE(editing.selectedWidget, std::nullopt);
    }

    void tidyKeepsTheSelectionAndDraft()
    {
        StageLayout stored = StageLayout::simple();
        stored.add(StageLayout::Kind::clock);
        StageLayoutDraft editing;
        editing.selectedWidget = stored.widgets[1].id;
        // The selection is held by id, so it still finds its widget after tidying has moved frames
        // about.
        const StageLayout tidied = editing.tidied(stored);
        QVERIFY(tidied.overlapping().isEmpty());
        QCOMPARE(editing.selectedWidget, std::optional<QUuid>(stored.widgets[1].id));
    }

    void anotherLayoutClearsEverything()
    {
        const StageLayout stored = StageLayout::leader();
        StageLayoutDraft editing;
        editing.selectedWidget = stored.widgets[0].id;
        // Draft and selection are both set first, so that the call below has both to clear.
        editing.change(stored, stored.widgets[0].id, {0, 0, 6, 4});
        editing.selectionChanged();
        QCOMPARE(editing.draft, std::nullopt);
        QCOMPARE(editing.selectedWidget, std::nullopt);
    }
};

// No application object is made, as nothing in these cases needs an event loop or application
// settings.
QTEST_APPLESS_MAIN(tst_StageLayoutDraft)
#include "tst_StageLayoutDraft.moc"
