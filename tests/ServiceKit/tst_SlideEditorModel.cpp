// The slide editor window's state over the real live controller and a song
// in a temporary folder: every action is one edit of the open song (or none),
// the edited slide follows the actions that move it, and the inspector edits
// the box the song holds now.
#include <LiveKit/EditingFixtures.h>

#include <Support/FileSizeLimit.h>

#include <ServiceKit/Editor/InspectorBox.h>
#include <ServiceKit/Editor/SlideEditorModel.h>

#include <SongKit/Model/GroupPreset.h>
#include <SongKit/Model/SongCodec.h>

#include <QSignalSpy>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// The four rows of the editor's list, 100 points high each, one under the other.
void reportRows(SlideEditorModel& model, int count)
{
    for (int i = 0; i < count; ++i) {
        model.rowFrames().frames[i] = QRectF(0, i * 100, 200, 100);
        model.thumbFrames().frames.insert(SlideKey{std::nullopt, i}, QRectF(30, i * 100 + 10, 160, 90));
    }
}

// A drag of row `row` from its middle to `to` (in the list), as the click catcher reports it.
void drag(SlideEditorModel& model, int row, QPointF to)
{
    const QPointF origin(0, row * 100);
    model.filmstripMove(row, QPointF(100, 50), false);
    model.filmstripMove(row, to - origin, false);
    model.filmstripMove(row, to - origin, true);
}

double savedX(const LibraryItemPtr& item, int slide)
{
    const SongPtr onDisk = SongCodec::read(item->info.url);
    QList<SlidePtr> slides;
    for (const SlideGroupPtr& group : onDisk->groups)
        slides += group->slides;
    return slides.at(slide)->textElements().first()->frame.x;
}

} // namespace

class tst_SlideEditorModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addingEditsTheNewSlide()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        model.setSelection(rig.live->openSlides().at(0).slide->textElements().first());

        model.addSlideAfterCurrent();
        QCOMPARE(rig.live->openSlides().size(), 5);
        QCOMPARE(rig.live->editingSlideIndex(), std::optional<int>(1));
        QCOMPARE(rig.live->openSlides().at(1).slide->textElements().first()->plainText(), QStringLiteral(" "));
        QCOMPARE(model.selection(), TextElementPtr());
        QCOMPARE(model.revision(), 1);
        QCOMPARE(rig.live->undoCount(), 1);
        QVERIFY(!rig.live->hasUnsavedChanges());

        // After the last slide the new last slide is edited.
        rig.live->setEditingSlideIndex(4);
        model.addSlideAfterCurrent();
        QCOMPARE(rig.live->editingSlideIndex(), std::optional<int>(5));
    }

    void nothingIsAddedToASongWithoutSlides()
    {
        EditingRig rig;
        SlideEditorModel model(*rig.live);
        model.addSlideAfterCurrent();
        QCOMPARE(model.revision(), 0);
        QCOMPARE(rig.live->editingSlideIndex(), std::optional<int>());
    }

    // "복제" keeps the highlighted rows and the selection; "삭제" clears the selection.
    void duplicateAndDeleteMoveTheEditedSlide()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        model.filmstripClick(3, false, false);
        const TextElementPtr selected = rig.live->openSlides().at(3).slide->textElements().first();
        model.setSelection(selected);

        model.duplicateSlide(3);
        QCOMPARE(openOrder(*rig.live).count(u','), 4);
        QCOMPARE(rig.live->editingSlideIndex(), std::optional<int>(4));
        QCOMPARE(model.filmstripSelection(), QSet<int>{3});
        QCOMPARE(model.selection(), selected);
        // The copy's boxes are boxes of their own: the inspector has nothing to edit on it.
        QCOMPARE(model.inspectedElement(), TextElementPtr());

        model.deleteSlide(4);
        QCOMPARE(rig.live->editingSlideIndex(), std::optional<int>(3));
        QCOMPARE(model.selection(), TextElementPtr());
        QCOMPARE(model.filmstripSelection(), QSet<int>{3});
        QCOMPARE(rig.live->undoCount(), 2);
    }

    // A group started at the edited slide's predecessor moves nothing, and
    // the edited slide stays the same slide.
    void groupEditsKeepTheEditedSlide()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        model.filmstripClick(2, false, false);
        model.filmstripClick(3, true, false);
        const QString edited = rig.live->openSlides().at(3).slide->uuid;

        model.moveSlideToGroup(3, rig.live->openSlides().at(0).group);
        QCOMPARE(openOrder(*rig.live), QStringLiteral("s0,s1,s3,s2"));
        QCOMPARE(rig.live->openSlides().at(*rig.live->editingSlideIndex()).slide->uuid, edited);
        QCOMPARE(model.filmstripSelection(), QSet<int>());
        QCOMPARE(model.revision(), 3);

        model.startGroupAtSlide(1, GroupPreset::standard().first());
        QCOMPARE(rig.live->editingSlideIndex(), std::optional<int>(2));
        QCOMPARE(rig.live->openSlides().at(1).group->name, GroupPreset::standard().first().name);
    }

    // After undo the song holds new objects: the inspector finds the box again
    // by uuid and edits that one, never the object undo left behind.
    void inspectorEditsTheBoxTheSongHoldsAfterUndo()
    {
        EditingRig rig;
        const LibraryItemPtr item = rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        rig.live->setEditingSlideIndex(1);
        const TextElementPtr before = rig.live->openSlides().at(1).slide->textElements().first();
        model.setSelection(before);
        const auto setX = [](double x) {
            return [x](TextElement& element) {
                InspectorBox::applyBoxEdit(element, QSizeF(1920, 1080), std::nullopt, {InspectorBox::Side::x, x});
            };
        };

        model.inspectorEdit(setX(10));
        QCOMPARE(model.revision(), 1);
        model.undo();
        QCOMPARE(model.revision(), 2);
        const TextElementPtr now = rig.live->openSlides().at(1).slide->textElements().first();
        QVERIFY(now != before);
        QCOMPARE(model.inspectedElement(), now);

        model.inspectorEdit(setX(-20));
        QVERIFY(EditingRig::settled());
        // X -20 of a box 1000 wide: 460 − 20 from the left edge.
        QCOMPARE(now->frame.x, 440.0);
        QCOMPARE(savedX(item, 1), 440.0);
        QCOMPARE(rig.live->undoCount(), 1);
        QVERIFY(now->isPlacedByHand());
    }

    // With the edited slide gone from under the inspector, its edit does nothing.
    void inspectorEditWithoutItsBoxChangesNothing()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        rig.live->setEditingSlideIndex(1);
        model.setSelection(rig.live->openSlides().at(1).slide->textElements().first());
        rig.live->setEditingSlideIndex(2);
        model.inspectorEdit([](TextElement& element) { element.useAllCaps = true; });
        QCOMPARE(rig.live->undoCount(), 0);
        QCOMPARE(model.revision(), 0);
        QVERIFY(!rig.live->hasUnsavedChanges());
    }

    // A slider drag changes the box with every movement but is one undo step
    // and one write, at the release.
    void aSliderDragIsOneEditAndOneSave()
    {
        EditingRig rig;
        const LibraryItemPtr item = rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        int redraws = 0;
        model.redrawCanvas = [&redraws] { ++redraws; };
        QStringList announced;
        int observer = 0;
        rig.live->setSlideContentObserver(&observer, [&announced](const QString& id) { announced << id; });
        rig.live->setEditingSlideIndex(0);
        const TextElementPtr element = rig.live->openSlides().at(0).slide->textElements().first();
        model.setSelection(element);

        model.beginSliderDrag();
        for (const double x : {50.0, 120.0, 250.0}) {
            model.sliderMoved([x](TextElement& box) {
                InspectorBox::applyBoxEdit(box, QSizeF(1920, 1080), std::nullopt, {InspectorBox::Side::x, x});
            });
        }
        QCOMPARE(redraws, 3);
        QCOMPARE(model.revision(), 0);
        // Nothing is recorded or written while dragging: the edit is asked for at the release.
        QCOMPARE(rig.live->undoCount(), 0);
        QVERIFY(EditingRig::settled());
        QCOMPARE(savedX(item, 0), 100.0);

        model.endSliderDrag();
        QVERIFY(EditingRig::settled());
        QCOMPARE(rig.live->undoCount(), 1);
        QCOMPARE(model.revision(), 1);
        QCOMPARE(announced, QStringList{QStringLiteral("s0")});
        QCOMPARE(savedX(item, 0), 710.0);
        QVERIFY(!rig.live->hasUnsavedChanges());
        rig.live->removeSlideContentObserver(&observer);
    }

    void aNotesBurstIsOneUndoStep()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        rig.live->setEditingSlideIndex(2);
        for (const QString& typed : {QStringLiteral("후"), QStringLiteral("후렴"), QStringLiteral("후렴 반복")})
            model.setNotes(typed);
        QCOMPARE(rig.live->openSlides().at(2).slide->notes, QStringLiteral("후렴 반복"));
        QCOMPARE(rig.live->undoCount(), 1);
        QVERIFY(rig.live->autosavePending());
        QCOMPARE(model.revision(), 0);

        // Without an edited slide the typing is dropped.
        rig.live->setEditingSlideIndex(std::nullopt);
        model.setNotes(QStringLiteral("버림"));
        QCOMPARE(rig.live->openSlides().at(2).slide->notes, QStringLiteral("후렴 반복"));
    }

    // Rows "s0 s1 | s2 s3" (two groups): the drop is one moveSlides, the
    // edited slide stays the same slide and the landed row is marked.
    void aDropMovesTheSlidesOnce()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        reportRows(model, 4);
        model.filmstripClick(0, false, false);
        QSignalSpy settle(&model, &SlideEditorModel::settleRequested);

        // The lower half of row 2: gap 3, into s2's group.
        drag(model, 0, QPointF(100, 260));
        QCOMPARE(openOrder(*rig.live), QStringLiteral("s1,s2,s0,s3"));
        QCOMPARE(layoutOf(*rig.live->openDocument()), QStringLiteral("g1:s1 g2:s2,s0,s3"));
        QCOMPARE(rig.live->undoCount(), 1);
        QCOMPARE(rig.live->editingSlideIndex(), std::optional<int>(2));
        QCOMPARE(model.filmstripSelection(), QSet<int>());
        QCOMPARE(model.revision(), 2);
        QCOMPARE(model.reflow().landed(), QSet<int>{2});
        QVERIFY(model.reflow().hidden().isEmpty());
        QVERIFY(!model.dragGhost().location());
        // The landed row starts where the ghost was let go (grabbed 40 below
        // its thumbnail's top, which is 10 below its row's) and glides home on the next turn.
        QCOMPARE(model.reflow().offsets().value(2), QSizeF(0, (260 - 40) - 210));
        QVERIFY(settle.wait(1000));
        QVERIFY(model.reflow().offsets().isEmpty());
    }

    void dropsThatMoveNothing_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("arrangement");
        QTest::addColumn<bool>("framesKnown");
        QTest::newRow("back onto itself") << QPointF(100, 20) << false << true;
        QTest::newRow("arrangement applied") << QPointF(100, 260) << true << true;
        QTest::newRow("row frames unknown") << QPointF(100, 260) << false << false;
    }
    void dropsThatMoveNothing()
    {
        QFETCH(QPointF, to);
        QFETCH(bool, arrangement);
        QFETCH(bool, framesKnown);
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        if (framesKnown)
            reportRows(model, 4);
        if (arrangement)
            rig.live->selectArrangement(SongArrangement{
                QStringLiteral("순서"), QStringLiteral("a1"), {QStringLiteral("g1"), QStringLiteral("g2")}});
        model.filmstripClick(0, false, false);
        const QString order = openOrder(*rig.live);
        const int undoSteps = rig.live->undoCount();

        drag(model, 0, to);
        QCOMPARE(openOrder(*rig.live), order);
        QCOMPARE(rig.live->undoCount(), undoSteps);
        QCOMPARE(model.filmstripSelection(), QSet<int>{0});
        QCOMPARE(model.revision(), 1);
        QVERIFY(model.reflow().hidden().isEmpty());
        QVERIFY(!model.reflow().frozen());
        QVERIFY(!model.dragGhost().location());
    }

    // "완료" answers once the song is on disk, or with the failure when the write fails.
    void finishWaitsForTheWrite()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        SlideEditorModel model(*rig.live);
        std::optional<bool> answer;
        model.finish([&answer](bool saved) { answer = saved; });
        QCOMPARE(answer, std::optional<bool>(true));

        rig.live->setEditingSlideIndex(0);
        model.setNotes(QStringLiteral("메모"));
        QVERIFY(rig.live->hasUnsavedChanges());
        answer.reset();
        {
            FileSizeLimit limit(16);
            QVERIFY(limit.isActive());
            model.finish([&answer](bool saved) { answer = saved; });
            QVERIFY(EditingRig::settled());
            QTRY_VERIFY(answer.has_value());
        }
        QCOMPARE(answer, std::optional<bool>(false));
        QVERIFY(rig.live->saveFailure().has_value());
        QVERIFY(rig.live->hasUnsavedChanges());
        QVERIFY(!model.isFinishing());

        answer.reset();
        model.finish([&answer](bool saved) { answer = saved; });
        QVERIFY(EditingRig::settled());
        QTRY_COMPARE(answer, std::optional<bool>(true));
        QVERIFY(!rig.live->hasUnsavedChanges());
        QCOMPARE(SongCodec::read(rig.live->openItem()->info.url)->groups.first()->slides.first()->notes,
                 QStringLiteral("메모"));
    }

    // Once the window's model is gone, slide changes no longer reach its cache.
    void theThumbnailObserverEndsWithTheModel()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"), 4);
        {
            SlideEditorModel model(*rig.live);
            QSignalSpy changed(&model.thumbnails(), &SlideThumbnailCache::thumbnailChanged);
            const SlidePtr slide = rig.live->openSlides().at(1).slide;
            model.thumbnails().thumbnail(*slide, slide->uuid, QSizeF(1920, 1080));
            QTRY_VERIFY(model.thumbnails().version(slide->uuid) > 0);
            const quint64 version = model.thumbnails().version(slide->uuid);
            rig.live->noteSlideContentChanged(1);
            QVERIFY(model.thumbnails().version(slide->uuid) > version);
        }
        rig.live->noteSlideContentChanged(1);
        QCOMPARE(rig.live->openSlides().size(), 4);
    }
};

QTEST_MAIN(tst_SlideEditorModel)
#include "tst_SlideEditorModel.moc"
