// The stage layout editor and its tiles: a drag stores once and hands the
// layout to the live controller, a tap stores nothing, the menus, the row
// under the grid, and what a change of layout clears.
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Stage/StageLayoutStore.h>
#include <Vesperon/Stage/StageGridView.h>
#include <Vesperon/Stage/StageLayoutEditor.h>
#include <Vesperon/Stage/WidgetTile.h>

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesperon;
using Kind = StageLayout::Kind;

namespace {

// The local position is worked out from the widget's place at this moment, as a tile may have
// moved since the last event. sendEvent returns after the event is handled, so callers can check
// results at once.
void send(QWidget* widget, QEvent::Type type, const QPointF& global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses at `from` and moves through `path` (both where the tile was when
// pressed; the pointer stays put while the tile moves under it), then lets go.
void drag(WidgetTile* tile, const QPointF& from, const QList<QPointF>& path)
{
    // Taken once, before the press. Measured again at each step, it would add the tile's own
    // movement to the path.
    const QPointF origin = tile->mapToGlobal(QPointF(0, 0));
    send(tile, QEvent::MouseButtonPress, origin + from, Qt::LeftButton);
    for (const QPointF& at : path)
        send(tile, QEvent::MouseMove, origin + at, Qt::LeftButton);
    // With an empty path the release falls on the press point, which makes a plain click.
    send(tile, QEvent::MouseButtonRelease, origin + (path.isEmpty() ? from : path.last()), Qt::NoButton);
}

// Returns the text itself when a visible label shows exactly that, otherwise an empty string, so a
// failed comparison prints the text that was looked for.
QString visibleText(const QWidget& root, const QString& text)
{
    for (const QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return text;
    return {};
}

// Member order matters: the store needs the directory's path, and the editor holds on to the store
// and the live controller, so it is built last and destroyed first. The directory is new for each
// test, so the store starts with its five presets, the first of them selected with three widgets.
struct Editor {
    QTemporaryDir dir;
    test::LiveRig rig{-1};
    StageLayoutStore store{dir.filePath(QStringLiteral("stage-layouts.json"))};
    StageLayoutEditor editor{store, *rig.live};

    Editor()
    {
        editor.resize(760, 520);
        editor.show();
    }
    // Asks the grid anew each time instead of keeping tiles across a change of layout. The index
    // matches the widget's place in the selected layout.
    WidgetTile* tileOf(int index) { return editor.grid().tiles().at(index); }
};

} // namespace

// Each test builds its own Editor and acts on it through mouse events sent to a tile, through the
// editor's methods or through its pickers. It then compares three places that have to agree: the
// store's selected layout, the live controller's stage layout and the editor's editing state.
// Labels and buttons are found by their text or object name, and their visibility is checked only
// after the window has been exposed or shown.
class tst_StageLayoutEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void aDragStoresOnceAndHandsOver()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.editor));
        QSignalSpy stored(&e.store, &StageLayoutStore::layoutsChanged);
        WidgetTile* clock = e.tileOf(2);
        const QSizeF cell = e.editor.grid().cellSize();
        // The clock (8, 5, 4, 3) is dragged two cells left and one up, in small steps.
        const QPointF grab(cell.width() * 1.5, cell.height() * 1.5);
        drag(clock, grab,
             {grab + QPointF(-5, 0), grab + QPointF(-cell.width(), -cell.height() / 2),
              grab + QPointF(-2 * cell.width(), -cell.height())});
        // Three moves, one store: the steps on the way stay in the draft, which is empty again
        // after the release. The frame goes from (8, 5) to (8 - 2, 5 - 1) = (6, 4) and keeps its
        // size of 4×3.
        QCOMPARE(stored.count(), 1);
        const StageLayout::GridFrame moved{6, 4, 4, 3};
        QCOMPARE(e.store.selected().widgets[2].frame, moved);
        QCOMPARE(e.rig.live->stageLayout(), e.store.selected());
        QCOMPARE(e.editor.editing().draft, std::nullopt);
        QCOMPARE(e.editor.editing().selectedWidget, std::optional<QUuid>(e.store.selected().widgets[2].id));
    }

    void aTapSelectsAndStoresNothing()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.editor));
        const StageLayout before = e.store.selected();
        QSignalSpy stored(&e.store, &StageLayoutStore::layoutsChanged);
        // One pixel of movement still counts as a tap, so a slightly unsteady click does not move
        // the widget.
        drag(e.tileOf(1), QPointF(20, 20), {QPointF(21, 20)});
        QCOMPARE(stored.count(), 0);
        QCOMPARE(e.store.selected(), before);
        QCOMPARE(e.editor.editing().selectedWidget, std::optional<QUuid>(before.widgets[1].id));
        QVERIFY(e.tileOf(1)->isSelected());
        QCOMPARE(visibleText(e.editor, QStringLiteral("다음")), QStringLiteral("다음"));
        QCOMPARE(visibleText(e.editor, QStringLiteral("8×3 칸")), QStringLiteral("8×3 칸"));
        // A tap on the grid outside the tiles clears the selection.
        e.editor.grid().onTapOutside();
        // Runs the grid's callback directly, without a mouse event.
        QCOMPARE(e.editor.editing().selectedWidget, std::nullopt);
    }

    void addingAWidgetSelectsItAndADragShowsTheOverlap()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.editor));
        e.editor.addWidget(Kind::clock);
        const StageLayout layout = e.store.selected();
        // The preset's three widgets plus the new one, which goes to the end and is therefore tile
        // 3 below.
        QCOMPARE(layout.widgets.size(), 4);
        QCOMPARE(e.rig.live->stageLayout(), layout);
        QCOMPARE(visibleText(e.editor, QStringLiteral("시계")), QStringLiteral("시계"));
        // No quadrant of "인도자" is free: the current lyric gave up its lower
        // half, so nothing overlaps and "정리" is not offered.
        QCOMPARE(visibleText(e.editor, QStringLiteral("12×3 칸")), QStringLiteral("12×3 칸"));
        QVERIFY(e.editor.findChild<QPushButton*>(QStringLiteral("stageRemoveWidget"))->isVisible());
        QVERIFY(!e.tileOf(0)->isOverlapping() && !e.tileOf(3)->isOverlapping());
        QVERIFY(!e.editor.findChild<QPushButton*>(QStringLiteral("stageTidy"))->isVisible());
        // The old clock (8, 5, 4, 3) dragged to (6, 4) lies over the next lyric and the new widget.
        const QSizeF cell = e.editor.grid().cellSize();
        const QPointF grab(cell.width() * 1.5, cell.height() * 1.5);
        drag(e.tileOf(2), grab, {grab + QPointF(-2 * cell.width(), -cell.height())});
        QCOMPARE(e.store.selected().widgets[2].frame, (StageLayout::GridFrame{6, 4, 4, 3}));
        // The label counts widgets, not pairs: the clock overlaps two others, which makes two
        // pairs but three widgets.
        QCOMPARE(visibleText(e.editor, QStringLiteral("3개 겹침")), QStringLiteral("3개 겹침"));
        QVERIFY(e.tileOf(1)->isOverlapping() && e.tileOf(2)->isOverlapping() && e.tileOf(3)->isOverlapping());
        QVERIFY(!e.tileOf(0)->isOverlapping());
        QVERIFY(e.editor.findChild<QPushButton*>(QStringLiteral("stageTidy"))->isVisible());
    }

    // Unlike adding or a drag, removing and tidying once left the stage
    // display on the old arrangement; they hand the layout over too.
    void removeAndTidyReachTheStageAtOnce()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.editor));
        e.editor.addWidget(Kind::message);
        e.editor.tidy();
        QVERIFY(e.store.selected().overlapping().isEmpty());
        QCOMPARE(e.rig.live->stageLayout(), e.store.selected());
        // No tile is clicked first: adding selected the new widget, and tidying has to keep that
        // selection for this call to remove it. The count goes from 3 to 4 and back to 3.
        e.editor.removeSelectedWidget();
        QCOMPARE(e.store.selected().widgets.size(), 3);
        QCOMPARE(e.rig.live->stageLayout(), e.store.selected());
        QCOMPARE(e.editor.editing().selectedWidget, std::nullopt);
    }

    void duplicate()
    {
        Editor e;
        e.editor.duplicateSelected();
        // The dialog is there as soon as the call returns, so it must not block; a blocking one
        // would hang the test here.
        QInputDialog* dialog = e.editor.duplicateDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("레이아웃 복제"));
        QCOMPARE(dialog->textValue(), QStringLiteral("인도자 사본"));
        QCOMPARE(dialog->okButtonText(), QStringLiteral("만들기"));
        dialog->reject();
        QCOMPARE(e.store.layouts().size(), 5);

        e.editor.duplicateSelected();
        QTRY_VERIFY(e.editor.duplicateDialog());
        e.editor.duplicateDialog()->setTextValue(QString());
        // An empty name is taken as it is and does not cancel the copy. The copy goes to the end
        // of the list and becomes the selected layout.
        e.editor.duplicateDialog()->accept();
        QCOMPARE(e.store.layouts().size(), 6);
        QCOMPARE(e.store.selected().name, QString());
        QCOMPARE(e.store.selected().id, e.store.layouts().last().id);
    }

    void anotherLayoutClearsTheSelection()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.editor));
        e.editor.addWidget(Kind::notes);
        QVERIFY(e.editor.editing().selectedWidget);
        auto* picker = e.editor.findChild<QComboBox*>(QStringLiteral("stageLayoutPicker"));
        // Setting the index from code does not emit activated, so the signal is sent by hand, as
        // if the user had picked the third entry.
        emit picker->activated(2);
        QCOMPARE(e.store.selected().name, QStringLiteral("덱"));
        QCOMPARE(e.editor.editing().selectedWidget, std::nullopt);
        // With no widget selected, the row under the grid shows this hint in place of the widget's
        // title and size.
        QCOMPARE(visibleText(e.editor, QStringLiteral("위젯을 끌어 옮기고, 오른쪽 아래 모서리로 크기를 조절합니다")),
                 QStringLiteral("위젯을 끌어 옮기고, 오른쪽 아래 모서리로 크기를 조절합니다"));
        QCOMPARE(e.editor.grid().tiles().size(), 6);
    }

    void deleteIsOfferedOnlyWithTwoLayouts()
    {
        Editor e;
        auto* menu = e.editor.findChild<QToolButton*>(QStringLiteral("stageLayoutMenu"))->menu();
        // The same action object is kept through all the changes below and the menu is never
        // opened, so its enabled state has to follow the store by itself.
        QAction* remove = menu->actions().at(1);
        QCOMPARE(remove->text(), QStringLiteral("삭제"));
        QVERIFY(remove->isEnabled());
        // Four deletions take the five presets down to one, the last that has to remain.
        for (int i = 0; i < 4; ++i)
            e.editor.deleteSelected();
        QCOMPARE(e.store.layouts().size(), 1);
        QVERIFY(!remove->isEnabled());
        e.editor.resetToPresets();
        QCOMPARE(e.store.layouts().size(), 5);
    }

    void onAirOnlyWithAStageDisplay()
    {
        Editor e;
        QVERIFY(QTest::qWaitForWindowExposed(&e.editor));
        auto* onAir = e.editor.findChild<QLabel*>(QStringLiteral("stageOnAir"));
        QVERIFY(!onAir->isVisible());
        e.rig.live->startStageOutput(2);
        // Checked without waiting: the label follows the output's start and stop directly.
        QVERIFY(onAir->isVisible());
        e.rig.live->stopStageOutput();
        QVERIFY(!onAir->isVisible());
    }
};

QTEST_MAIN(tst_StageLayoutEditor)
#include "tst_StageLayoutEditor.moc"
