// The slide editor sheet over a recording live controller and a real song in
// a temporary folder: its header follows the song, its grid, rulers and
// column widths are kept, Escape and the live keys stay inside it, "완료"
// saves before it closes, rows reorder by mouse and the inspector's rows edit
// the box.
#include <RenderKit/Slides/AttributedTextLayout.h>
#include <LiveKit/EditingFixtures.h>

#include <Support/SettingsSandbox.h>
#include <Support/SongFixtures.h>
#include <Support/SplitterDrag.h>

#include <Platform/Settings/Settings.h>

#include <ServiceKit/Editor/SlideEditorModel.h>
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Control/KeyDownFilter.h>
#include <Vesperon/Editor/InlineTextEditor.h>
#include <Vesperon/Editor/InspectorView.h>
#include <Vesperon/Editor/SlideEditorCanvasView.h>
#include <Vesperon/Editor/SlideEditorView.h>
#include <Vesperon/Editor/SlideListView.h>
#include <Vesperon/Editor/SliderRow.h>
#include <Vesperon/Widgets/ClickCatcher.h>
#include <Vesperon/Widgets/CommitNumberField.h>

#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/FontCatalog.h>

#include <QApplication>
#include <QMenu>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QRawFont>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Stands where the live shortcuts would be: KeyDownFilter is given it as its target, and it stores
// commands instead of running them. An empty list afterwards shows that no key got through.
class RecordingTarget : public KeyDownTarget {
public:
    QList<KeyCommand> performed;
    KeyDownState keyDownState() const override { return {}; }
    void perform(KeyCommand command) override { performed << command; }
};

// Finds a descendant of the given type and object name at any depth, or null. The callers rely on
// names set in the view, such as "undo" and "unsavedBadge"; a renamed widget gives a null pointer
// here and no compile error.
template <typename T> T* child(QWidget* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

void mouse(QWidget* widget, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // All three positions are passed because a receiver may read any of them: in the widget, in
    // its window and on the screen. at may lie outside the widget, as it does in the row drag,
    // where the events keep going to the row that was pressed.
    QMouseEvent event(type, at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Types any text, Korean included, one character a key, as a keyboard with
// the text already composed sends it.
void typeText(QWidget* widget, const QString& text)
{
    // The key code is unknown, so the text is what the receiver has to go by. Click sends a press
    // and a release for each character.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Types into a number field and presses Return, as the operator does.
void typeInto(CommitNumberField* field, const QString& text)
{
    field->setFocus();
    // Selecting all first makes the typed text replace the number shown instead of being added to
    // it. The focus stays in the field after Return, which undoInANumberField checks and then
    // uses.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The song's groups by name with their slides; a slide made by an edit shows as "+".
QString groupsOf(const LiveController& live)
{
    // Slides of the fixture are named s0, s1 and so on; a copy gets another uuid and is shown as
    // +, since that uuid can't be known beforehand. With slide 2 of four duplicated the result is
    // "1절:s0,s1 후렴:s2,+,s3".
    static const QRegularExpression original(QStringLiteral("^s\\d+$"));
    QStringList groups;
    for (const SlideGroupPtr& group : live.openDocument()->groups) {
        QStringList slides;
        for (const SlidePtr& slide : std::as_const(group->slides))
            slides << (original.match(slide->uuid).hasMatch() ? slide->uuid : QStringLiteral("+"));
        groups << group->name + QLatin1Char(':') + slides.join(u',');
    }
    return groups.join(u' ');
}

// A menu's entries in order, a separator as "—" and a disabled entry in brackets.
QStringList entriesOf(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            titles << QStringLiteral("—");
        else
            titles << (action->isEnabled() ? action->text() : QLatin1Char('[') + action->text() + QLatin1Char(']'));
    }
    return titles;
}

// Gives the first entry whose text is exactly the title, or null. A disabled entry is found as
// well, so callers check isEnabled when that matters.
QAction* entryNamed(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

QList<int> sorted(const QSet<int>& rows)
{
    QList<int> list(rows.begin(), rows.end());
    std::sort(list.begin(), list.end());
    return list;
}

// A song opened in a live controller, with slide 1 ("s1") as the one being edited; its first text
// box is what many tests change. With four slides, s0 and s1 form the group 1절 and s2 and s3 the
// group 후렴.
struct ViewRig {
    explicit ViewRig(int slides = 4)
    {
        item = rig.openNew(QStringLiteral("곡.vesperon"), slides);
        rig.live->setEditingSlideIndex(1);
    }
    // The view works on the controller and the presets of this rig, so it has to be destroyed
    // first. The tests get that by declaring the rig before the view.
    std::unique_ptr<SlideEditorView> make()
    {
        auto view = std::make_unique<SlideEditorView>(*rig.live, &presets);
        view->resize(1392, 852);
        view->show();
        return view;
    }
    // Looked up anew at each call, so it gives the box as the song holds it now, even after an
    // undo. The slide must have a text box, or first() fails.
    TextElementPtr boxOf(int slide) const { return rig.live->openSlides().at(slide).slide->textElements().first(); }

    EditingRig rig;
    LibraryItemPtr item;
    GroupPresetStore presets;
};

// The sheet as the control window presents it, with "완료" its default button.
struct SheetRig {
    // The order matters: the window is shown and active before the sheet is installed, and the
    // dialog is looked up after setShowsSlideEditor(true), which brings it up as a child of the
    // window. If it isn't found, both pointers stay null, so a test must check view before using
    // it.
    SheetRig()
    {
        window.resize(1600, 1000);
        window.show();
        QApplication::setActiveWindow(&window);
        installSlideEditorSheet(sheets, *song.rig.live, song.presets, [] {});
        sheets.setShowsSlideEditor(true);
        sheet = window.findChild<QDialog*>(QStringLiteral("slideEditorSheet"));
        view = sheet ? sheet->findChild<SlideEditorView*>() : nullptr;
    }

    // Members are destroyed in reverse, so sheets goes before the window it points to, and both go
    // before the song and presets the sheet works on.
    ViewRig song;
    QWidget window;
    ControlSheets sheets{&window};
    // Neither pointer is owned here. The dialog is removed some time after the sheet closes, so
    // both must be left alone from then on.
    QDialog* sheet = nullptr;
    SlideEditorView* view = nullptr;
};

} // namespace

class tst_SlideEditorView : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    // A default QSettings, as read in gridRulersAndColumnsAreKept, finds its store by the
    // organization name.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Runs before each test function and each of its data rows, so grid, rulers and column widths
    // kept by one don't show up in the next.
    void init() { m_settings.reset(); }

    void headerFollowsTheSong()
    {
        ViewRig rig;
        const auto view = rig.make();
        auto* position = child<QLabel>(view.get(), "position");
        auto* unsaved = child<QLabel>(view.get(), "unsavedBadge");
        auto* undo = child<QToolButton>(view.get(), "undo");
        auto* redo = child<QToolButton>(view.get(), "redo");
        QCOMPARE(position->text(), QStringLiteral("2 / 4"));
        QVERIFY(!position->isHidden());
        QVERIFY(unsaved->isHidden());
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        // Notes are saved later: the badge shows meanwhile.
        view->model().setNotes(QStringLiteral("메모"));
        QVERIFY(!unsaved->isHidden());
        QVERIFY(undo->isEnabled());
        undo->click();
        QVERIFY(redo->isEnabled());
        // setNotes and the undo together raised the revision once, and the canvas made for it
        // starts at zoom 1.
        QCOMPARE(view->canvasView()->revision(), 1);
        QCOMPARE(view->canvasView()->canvas().zoom(), 1.0);

        // Without an edited slide the header has no position to show and the canvas has no slide;
        // setting an index again brings both back.
        rig.rig.live->setEditingSlideIndex(std::nullopt);
        QVERIFY(position->isHidden());
        QVERIFY(!view->canvasView()->canvas().slide());
        rig.rig.live->setEditingSlideIndex(3);
        QCOMPARE(position->text(), QStringLiteral("4 / 4"));
        QCOMPARE(view->canvasView()->canvas().slide(), rig.rig.live->openSlides().at(3).slide);
    }

    void gridRulersAndColumnsAreKept()
    {
        ViewRig rig;
        QList<int> sizes;
        {
            const auto view = rig.make();
            // The splitter's object name equals the settings key of the columns and may be set
            // some time after the view is made. The divider is dragged once the name is there, so
            // the new widths are kept under that key.
            QTRY_VERIFY(view->splitter()->objectName() == QStringLiteral("quorel.editorColumns"));
            child<QToolButton>(view.get(), "grid")->click();
            child<QToolButton>(view.get(), "rulers")->click();
            QVERIFY(view->canvasView()->canvas().showsGrid());
            QVERIFY(view->canvasView()->canvas().showsRulers());
            dragDivider(*view->splitter(), 1, 60);
            sizes = view->splitter()->sizes();
            // The widths may be written some time after the drag, so this waits for the key before
            // the view is destroyed.
            QTRY_VERIFY(Settings::contains(QStringLiteral("quorel.editorColumns")));
        }
        Settings::flush();
        QCOMPARE(QSettings().value(QStringLiteral("editorShowsGrid")).toBool(), true);
        const auto again = rig.make();
        QVERIFY(child<QToolButton>(again.get(), "grid")->isChecked());
        QVERIFY(again->canvasView()->canvas().showsGrid());
        QVERIFY(again->canvasView()->canvas().showsRulers());
        QTRY_COMPARE(again->splitter()->sizes(), sizes);
    }

    // Presented by the control window's sheets, with its key filter installed:
    // Escape and the live keys stay in the sheet, "완료" saves and then closes.
    void theSheetKeepsItsKeysAndClosesSaved()
    {
        ViewRig rig;
        QWidget window;
        window.resize(1600, 1000);
        window.show();
        QApplication::setActiveWindow(&window);
        ControlSheets sheets(&window);
        installSlideEditorSheet(sheets, *rig.rig.live, rig.presets, [] {});
        ShortcutStore shortcuts;
        RecordingTarget target;
        KeyDownFilter filter(shortcuts, target);
        filter.install();

        sheets.setShowsSlideEditor(true);
        auto* sheet = window.findChild<QDialog*>(QStringLiteral("slideEditorSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        auto* view = sheet->findChild<SlideEditorView*>();
        QVERIFY(view);
        QCOMPARE(sheet->size(), SlideEditorView::sheetSize(window.screen()->availableGeometry().size()));

        SlideEditorCanvasView* canvas = view->canvasView();
        canvas->setFocus();
        // QDialog closes on Escape by itself, so the key is tried on the canvas and on the dialog.
        QTest::keyClick(canvas, Qt::Key_Escape);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(sheets.showsSlideEditor());
        QVERIFY(sheet->isVisible());

        // Space and arrows go to the sheet, never to the live shortcuts.
        const std::optional<int> live = rig.rig.live->liveIndex();
        // Two things are checked for these keys: that no command reached the recorder, and that
        // liveIndex, read beforehand, hasn't moved.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_Left, Qt::Key_Down})
            QTest::keyClick(canvas, key);
        QVERIFY(target.performed.isEmpty());
        QCOMPARE(rig.rig.live->liveIndex(), live);

        // Notes aren't saved at once, so the song is unsaved when 완료 is clicked and there is
        // something for it to save.
        view->model().setNotes(QStringLiteral("끝나고 반복"));
        QVERIFY(rig.rig.live->hasUnsavedChanges());
        QPushButton* done = child<QPushButton>(view, "done");
        QVERIFY(done->isDefault());
        done->click();
        // The sheet may close later than the click returns, so this waits; once it is closed the
        // song must already be saved.
        QTRY_VERIFY(!sheets.showsSlideEditor());
        QVERIFY(!rig.rig.live->hasUnsavedChanges());
        QCOMPARE(SongCodec::read(rig.item->info.url)->groups.first()->slides.at(1)->notes,
                 QStringLiteral("끝나고 반복"));
        QTRY_VERIFY(!window.findChild<QDialog*>(QStringLiteral("slideEditorSheet")));
    }

    // A row dragged by real mouse events: one moveSlides, the edited slide follows.
    void aRowDragMovesTheSlideOnce()
    {
        ViewRig rig;
        const auto view = rig.make();
        SlideListView* list = view->slideList();
        QTRY_COMPARE(list->rowCount(), 4);
        ClickCatcher* first = list->catcher(0);
        ClickCatcher* third = list->catcher(2);
        QVERIFY(first && third);
        const QPointF press(first->width() / 2.0, first->height() / 2.0);
        // The lower part of row 2, in row 0's coordinates.
        const QPointF target =
            first->mapFrom(list->content(), third->geometry().center() + QPoint(0, third->height() / 4));
        mouse(first, QEvent::MouseButtonPress, press);
        QCOMPARE(rig.rig.live->editingSlideIndex(), std::optional<int>(0));
        // The way is covered in quarters. The events go to row 0 throughout, as Qt keeps sending a
        // drag to the widget that was pressed.
        for (int step = 1; step <= 4; ++step)
            mouse(first, QEvent::MouseMove, press + (target - press) * step / 4.0);
        // While it is dragged, row 0 is in the hidden set of reflow; after the drop its new index
        // 2 is in landed.
        QVERIFY(view->model().reflow().hidden().contains(0));
        mouse(first, QEvent::MouseButtonRelease, target);

        // Dropped in the lower part of row 2, s0 goes behind s2. Taking it out moves s1 and s2 up
        // by one, so it ends at index 2 rather than 3.
        QCOMPARE(openOrder(*rig.rig.live), QStringLiteral("s1,s2,s0,s3"));
        QCOMPARE(rig.rig.live->undoCount(), 1);
        QCOMPARE(rig.rig.live->editingSlideIndex(), std::optional<int>(2));
        QCOMPARE(view->canvasView()->canvas().slide()->uuid, QStringLiteral("s0"));
        QVERIFY(view->model().reflow().landed().contains(2));
    }

    // Typed numbers are clamped and read with a decimal comma; text that is
    // no number, or the number shown, commits nothing.
    void positionFieldsCommitTypedNumbers_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("undoSteps");
        // X and Y are the distance of the box's centre from the slide's centre: X is 100 − (1920 −
        // 1000) / 2 = −360, Y is 100 − (1080 − 400) / 2 = −240. A typed X of 5000 is held at 1920,
        // so frame.x becomes 1920 + 460.
        QTest::addColumn<RVRect3D>("frame");
        // The box is at (100, 100, 1000, 400): X −360, Y −240, 폭 1000, 높이 400.
        QTest::newRow("X past the edge") << 0 << "5000" << 1 << RVRect3D{1920 + 460, 100, 0, 1000, 400};
        // A width of 5 is raised to 20 and the centre stays where it was: x goes from 100 to 100 +
        // (1000 − 20) / 2 = 590.
        QTest::newRow("narrower than allowed") << 2 << "5" << 1 << RVRect3D{590, 100, 0, 20, 400};
        // The blanks are dropped, the comma is read as a decimal point and 12.6 is rounded to 13,
        // so y becomes 13 + 340 = 353.
        QTest::newRow("decimal comma") << 1 << " 12,6 " << 1 << RVRect3D{100, 353, 0, 1000, 400};
        QTest::newRow("letters") << 1 << "abc" << 0 << RVRect3D{100, 100, 0, 1000, 400};
        // Height 400 is what the field already shows; committing it must not add an undo step or
        // mark the box as moved.
        QTest::newRow("the value shown") << 3 << "400" << 0 << RVRect3D{100, 100, 0, 1000, 400};
    }
    void positionFieldsCommitTypedNumbers()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(int, undoSteps);
        QFETCH(RVRect3D, frame);
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        view->model().setSelection(box);
        QVERIFY(!view->inspector()->showsEmptyState());
        typeInto(view->inspector()->positionRows().at(row)->field(), typed);
        QCOMPARE(rig.rig.live->undoCount(), undoSteps);
        QCOMPARE(box->frame, frame);
        QCOMPARE(box->isPlacedByHand(), undoSteps > 0);
    }

    // A slider drag from press to release: one undo step, one save, whole numbers.
    void aSliderDragIsOneStep()
    {
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        view->model().setSelection(box);
        QSlider* slider = view->inspector()->positionRows().at(0)->slider();
        QCOMPARE(slider->value(), -360);
        // setSliderDown(true) emits sliderPressed and false emits sliderReleased, so the two calls
        // frame the drag as a mouse would.
        slider->setSliderDown(true);
        // Each value goes to the box while the slider is still down; the last, 250, gives x = 250
        // + 460 = 710.
        for (const int x : {-300, -100, 0, 250})
            slider->setValue(x);
        QCOMPARE(box->frame.x, 250.0 + 460);
        // The whole drag is asked for at the release.
        QCOMPARE(rig.rig.live->undoCount(), 0);
        // Memory already has 710 while the file still has 100: settling first shows that no save
        // is on its way during the drag.
        QVERIFY(EditingRig::settled());
        QCOMPARE(SongCodec::read(rig.item->info.url)->groups.first()->slides.at(1)->textElements().first()->frame.x,
                 100.0);
        slider->setSliderDown(false);
        QVERIFY(EditingRig::settled());
        QCOMPARE(rig.rig.live->undoCount(), 1);
        QCOMPARE(SongCodec::read(rig.item->info.url)->groups.first()->slides.at(1)->textElements().first()->frame.x,
                 710.0);
        // The canvas is given a new revision once for the drag, not once for each of the four
        // values.
        QCOMPARE(view->canvasView()->revision(), 1);
        // A key step is an edit of its own.
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(rig.rig.live->undoCount(), 2);
        QCOMPARE(box->frame.x, 711.0);
    }

    void templateNoticeAndBackToTheTemplate()
    {
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        view->model().setSelection(box);
        InspectorView* inspector = view->inspector();
        QVERIFY(inspector->templateNotice()->isHidden());

        // The template's box is 1728 by 908 and centred: x = (1920 − 1728) / 2 = 96, y = (1080 −
        // 908) / 2 = 86. While the box isn't placed by hand, the rows show the template's box and
        // not the frame stored in the slide.
        rig.rig.live->setTextTemplate(standardBoxTemplate());
        QVERIFY(!inspector->templateNotice()->isHidden());
        QCOMPARE(inspector->templateNotice()->text(),
                 QStringLiteral("템플릿 ‘상자’ 위치에 있습니다. 옮기면 이 상자만 따로 자리를 잡습니다."));
        QVERIFY(inspector->templatePositionButton()->isHidden());
        QCOMPARE(inspector->positionRows().at(2)->field()->text(), QStringLiteral("1728"));

        // The move starts from the template's box, so X 100 gives 96 + 100 = 196, and the
        // template's y and size are written into the frame with it.
        typeInto(inspector->positionRows().at(0)->field(), QStringLiteral("100"));
        QCOMPARE(box->frame, (RVRect3D{196, 86, 0, 1728, 908}));
        QCOMPARE(inspector->templateNotice()->text(),
                 QStringLiteral("직접 옮긴 상자라 템플릿 ‘상자’ 위치를 따르지 않습니다."));
        QVERIFY(!inspector->templatePositionButton()->isHidden());

        // Going back clears the mark and leaves the frame at 196, but the rows show the template's
        // X of 0.
        inspector->templatePositionButton()->click();
        QVERIFY(!box->isPlacedByHand());
        QCOMPARE(box->frame, (RVRect3D{196, 86, 0, 1728, 908}));
        QCOMPARE(inspector->positionRows().at(0)->field()->text(), QStringLiteral("0"));
        QCOMPARE(rig.rig.live->undoCount(), 2);

        // Moved again, it starts from the template's box, not from the frame it kept.
        typeInto(inspector->positionRows().at(1)->field(), QStringLiteral("10"));
        // y is 86 + 10 = 96, and x is 96 again, not the 196 left in the frame.
        QCOMPARE(box->frame, (RVRect3D{96, 96, 0, 1728, 908}));
        QVERIFY(box->isPlacedByHand());
    }

    void switchesAreEditsEachTime()
    {
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        view->model().setSelection(box);
        InspectorView* inspector = view->inspector();
        inspector->allCapsSwitch()->click();
        QVERIFY(box->useAllCaps);
        inspector->allCapsSwitch()->click();
        QVERIFY(!box->useAllCaps);
        inspector->autoShrinkSwitch()->click();
        QVERIFY(box->adjustsHeightToFit);
        inspector->verticalAlignment()->button(int(VerticalAlignment::bottom))->click();
        QCOMPARE(box->verticalAlignment, VerticalAlignment::bottom);
        // The caps switch twice, the height switch once, the alignment once. Turning caps off
        // again is a step too; it doesn't cancel the first.
        QCOMPARE(rig.rig.live->undoCount(), 4);
        QVERIFY(!rig.rig.live->hasUnsavedChanges());
    }

    void textRowsClampTypedNumbers_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        // Size is held between 8 and 300 and rounded to whole points.
        QTest::newRow("size above the range") << 0 << "500" << 300.0;
        QTest::newRow("size below the range") << 0 << "4" << 8.0;
        QTest::newRow("size rounded") << 0 << "12.4" << 12.0;
        // A number at the start is enough; what follows it is ignored. The abc typed into a
        // position field has no number and is dropped.
        QTest::newRow("size with words after it") << 0 << "72 next" << 72.0;
        // Rounded to tenths with the half going away from zero: 3.25 becomes 3.3 and −1.25 becomes
        // −1.3.
        QTest::newRow("line spacing in tenths") << 1 << "3,25" << 3.3;
        QTest::newRow("letter spacing in tenths") << 2 << "-1.25" << -1.3;
    }
    void textRowsClampTypedNumbers()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        view->model().setSelection(box);
        typeInto(view->inspector()->textRows().at(row)->field(), typed);
        const TextStyle style = box->style();
        // This order has to match textRows: size, line spacing, letter spacing.
        const double values[] = {style.pointSize, style.lineSpacing, style.tracking};
        QCOMPARE(values[row], stored);
        QCOMPARE(rig.rig.live->undoCount(), 1);
    }

    void shadowAndOutlineSwitches()
    {
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        // Removed on the box directly, so no undo step is made, and before the selection, so the
        // inspector starts with both switches off.
        box->shadow.reset();
        box->stroke.reset();
        view->model().setSelection(box);
        InspectorView* inspector = view->inspector();
        QVERIFY(inspector->shadowRows().first()->isHidden());

        inspector->shadowSwitch()->click();
        QCOMPARE(box->shadow, std::optional<RVShadow>(RVShadow::standard));
        QVERIFY(!inspector->shadowRows().first()->isHidden());
        // The first row is the radius, the second the strength as a percentage of alpha: 5 and 100
        // for the standard shadow.
        QCOMPARE(inspector->shadowRows().at(0)->slider()->value(), 5);
        QCOMPARE(inspector->shadowRows().at(1)->slider()->value(), 100);
        // Strength moves in hundredths and changes the alpha alone.
        QSlider* strength = inspector->shadowRows().at(1)->slider();
        strength->setFocus();
        QTest::keyClick(strength, Qt::Key_Left);
        QCOMPARE(box->shadow->color, (RVColor{0, 0, 0, 0.99}));
        QCOMPARE(box->shadow->radius, 5.0);

        inspector->strokeSwitch()->click();
        QCOMPARE(box->stroke, std::optional<TextStroke>(TextStroke{4, RVColor::black}));
        inspector->strokeSwitch()->click();
        QVERIFY(!box->stroke);
        inspector->strokeSwitch()->click();
        QCOMPARE(box->stroke, std::optional<TextStroke>(TextStroke{4, RVColor::black}));
        // Replaces the colour dialog with a fixed answer, since a modal dialog would wait for a
        // person. Just the colour changes: the width stays 4.
        inspector->pickColor = [](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); };
        inspector->strokeColorWell()->click();
        QCOMPARE(box->stroke, std::optional<TextStroke>(TextStroke{4, RVColor{1, 0, 0, 1}}));
        // Six steps: shadow on, strength, outline on, off and on, then the colour.
        QCOMPARE(rig.rig.live->undoCount(), 6);
    }

    // The menu lists the families read once per run; a face name that is no
    // family leads it, and the missing-font warning names the face drawn instead.
    void fontMenuAndMissingFont()
    {
        // The faces are fixed here, so the menu and the missing-font check don't depend on what
        // the machine has installed. Both are set through static functions and would apply to
        // later tests as well, which is why they are reset at the end.
        FontCatalog::setFaceSource([] {
            return QList<InstalledFont>{{QStringLiteral("Nanum Gothic"), QStringLiteral("Regular"),
                                         QStringLiteral("Nanum Gothic"), QStringLiteral("NanumGothic"), 400, false},
                                        {QStringLiteral("Pretendard"), QStringLiteral("Regular"),
                                         QStringLiteral("Pretendard"), QStringLiteral("Pretendard-Regular"), 400,
                                         false}};
        });
        FontAvailability::setLookup(installedFonts({QStringLiteral("Nanum Gothic"), QStringLiteral("Pretendard")}));
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        // Set on the box before it is selected, as if the song had come with this font; no undo
        // step is made.
        box->setFontName(QStringLiteral("Helvetica Neue Light"));
        view->model().setSelection(box);
        InspectorView* inspector = view->inspector();
        QVERIFY(!inspector->missingFontWarning()->isHidden());
        // The face named is the one whose glyphs the slide renderer draws,
        // not what widget font matching makes of the name.
        TextAttributes missingFace;
        missingFace.font = AttributedFont{QStringLiteral("Helvetica Neue Light"), 84, false, false};
        // The text is Hangul because the face that steps in can depend on the characters to be
        // drawn. The glyph run holds the face really used, and its raw font gives the family name.
        const AttributedTextLayout drawnLayout(AttributedString(QStringLiteral("주 은혜"), missingFace), 1600);
        QVERIFY(!drawnLayout.glyphRuns().isEmpty());
        const QString drawn = drawnLayout.glyphRuns().first().rawFont().familyName();
        QCOMPARE(drawn, QStringLiteral("Noto Sans CJK KR"));
        QVERIFY2(inspector->missingFontWarning()->text().contains(QStringLiteral("이 컴퓨터에 없는 글꼴입니다 · ") +
                                                                  drawn + QStringLiteral("(으)로 대체되어 나갑니다")),
                 qPrintable(inspector->missingFontWarning()->text()));

        QMenu menu;
        inspector->fillFontMenu(menu);
        QStringList titles;
        for (QAction* action : menu.actions())
            titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
        QCOMPARE(titles, (QStringList{QStringLiteral("Helvetica Neue Light"), QStringLiteral("—"),
                                      QStringLiteral("Nanum Gothic"), QStringLiteral("Pretendard")}));
        // The missing name leads the menu as a checked entry that can't be chosen: it shows the
        // present state.
        QVERIFY(!menu.actions().first()->isEnabled());
        QVERIFY(menu.actions().first()->isChecked());
        menu.actions().at(3)->trigger();
        QCOMPARE(box->primaryFontName(), std::optional<QString>(QStringLiteral("Pretendard")));
        QVERIFY(inspector->missingFontWarning()->isHidden());

        QMenu after;
        inspector->fillFontMenu(after);
        QCOMPARE(after.actions().size(), 2);
        QVERIFY(after.actions().at(1)->isChecked());
        FontAvailability::setLookup({});
        FontCatalog::setFaceSource({});
    }

    // Notes typed right after a number was typed into an inspector field keep
    // every character, typed or committed by the input method.
    void notesKeepEveryCharacterAfterANumber_data()
    {
        QTest::addColumn<bool>("pressesReturn");
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("Return, typed") << true << false;
        QTest::newRow("focus leaves, typed") << false << false;
        QTest::newRow("Return, input method") << true << true;
        QTest::newRow("focus leaves, input method") << false << true;
    }
    void notesKeepEveryCharacterAfterANumber()
    {
        QFETCH(bool, pressesReturn);
        QFETCH(bool, inputMethod);
        ViewRig rig;
        const auto view = rig.make();
        // Focus events reach a widget when its window is active, and the commit on leaving the
        // field depends on them.
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->model().setSelection(rig.boxOf(1));
        CommitNumberField* size = view->inspector()->textRows().at(0)->field();
        size->setFocus();
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("60"));
        // Without Return the number is still pending here; moving the focus to the notes is what
        // commits it.
        if (pressesReturn)
            QTest::keyClick(size, Qt::Key_Return);
        QPlainTextEdit* notes = view->inspector()->notesEditor();
        notes->setFocus();
        QVERIFY(notes->hasFocus());
        // Checked before any note is typed: by then the 60 must be on the box, whichever way it
        // was committed.
        QCOMPARE(rig.boxOf(1)->style().pointSize, 60.0);

        QString expected;
        if (inputMethod) {
            // The first syllable is composed, then committed with the next.
            QInputMethodEvent composing(QStringLiteral("아"), {});
            QApplication::sendEvent(notes, &composing);
            // The preedit is replaced, not added to: 아 becomes 아메, and the commit then puts 아멘
            // into the document once.
            QInputMethodEvent composingMore(QStringLiteral("아메"), {});
            QApplication::sendEvent(notes, &composingMore);
            QInputMethodEvent committed;
            committed.setCommitString(QStringLiteral("아멘"));
            QApplication::sendEvent(notes, &committed);
            typeText(notes, QStringLiteral(" 찬양 후 기도"));
            expected = QStringLiteral("아멘 찬양 후 기도");
        } else {
            typeText(notes, QStringLiteral("Amen 찬양 후 기도"));
            expected = QStringLiteral("Amen 찬양 후 기도");
        }
        QCOMPARE(notes->toPlainText(), expected);
        // The slide has the notes as they are typed, without the focus leaving the editor; all
        // these characters together are one undo step.
        QCOMPARE(rig.rig.live->openSlides().at(1).slide->notes, expected);
        // The number and the notes: two undo steps.
        QCOMPARE(rig.rig.live->undoCount(), 2);
    }

    // An inspector or slider edit that leaves the box as it was is no edit:
    // no undo step and the song stays saved.
    void anEditThatChangesNothingIsNoEdit_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("the chosen vertical alignment chosen again") << "vertical";
        QTest::newRow("the chosen alignment chosen again") << "alignment";
        QTest::newRow("a slider pressed and released") << "press";
        QTest::newRow("a slider dragged back to where it began") << "back";
    }
    void anEditThatChangesNothingIsNoEdit()
    {
        QFETCH(QString, gesture);
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        view->model().setSelection(box);
        QVERIFY(!rig.rig.live->hasUnsavedChanges());
        // The box is encoded whole, so a change in a field the test doesn't name would show too.
        const QByteArray before = SongCodec::encode(*box);
        InspectorView* inspector = view->inspector();
        if (gesture == u"vertical" || gesture == u"alignment") {
            QButtonGroup* group = gesture == u"vertical" ? inspector->verticalAlignment() : inspector->alignment();
            QVERIFY(group->checkedButton());
            // A click on the button already checked still emits clicked in an exclusive group, so
            // the edit path is really run.
            group->checkedButton()->click();
        } else {
            QSlider* slider = inspector->textRows().at(0)->slider();
            const int start = slider->value();
            slider->setSliderDown(true);
            if (gesture == u"back") {
                slider->setValue(start + 4);
                // Shows that the drag really changed the box in between; otherwise the test would
                // pass without testing a return.
                QVERIFY(SongCodec::encode(*box) != before);
                slider->setValue(start);
            }
            slider->setSliderDown(false);
        }
        QCOMPARE(SongCodec::encode(*box), before);
        QCOMPARE(rig.rig.live->undoCount(), 0);
        QVERIFY(!rig.rig.live->canUndo());
        QVERIFY(!rig.rig.live->hasUnsavedChanges());
    }

    // Ctrl+Z with the cursor in a number field undoes the song's last edit,
    // unless the field holds typed text not yet committed: that is undone first.
    void undoInANumberField()
    {
        ViewRig rig;
        const auto view = rig.make();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->model().setSelection(rig.boxOf(1));
        CommitNumberField* size = view->inspector()->textRows().at(0)->field();
        const double original = rig.boxOf(1)->style().pointSize;
        typeInto(size, QStringLiteral("72"));
        QCOMPARE(rig.boxOf(1)->style().pointSize, 72.0);
        QCOMPARE(rig.rig.live->undoCount(), 1);
        QVERIFY(size->hasFocus());

        // Typed and not committed: the field takes the key back first.
        QTest::keyClicks(size, QStringLiteral("9"));
        QCOMPARE(size->text(), QStringLiteral("729"));
        QTest::keyClick(size, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(size->text(), QStringLiteral("72"));
        // The field used the key for its own text: neither the box nor the song's history moved.
        QCOMPARE(rig.boxOf(1)->style().pointSize, 72.0);
        QCOMPARE(rig.rig.live->undoCount(), 1);

        // Nothing typed: the song's edit is undone, and the field shows it.
        size->commit();
        // The same key now goes past the field, which has nothing of its own to undo, to the song;
        // the field then has to show the restored size.
        QTest::keyClick(size, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rig.rig.live->undoCount(), 0);
        QCOMPARE(rig.boxOf(1)->style().pointSize, original);
        QCOMPARE(view->inspector()->textRows().at(0)->field()->value(), original);
    }

    // Words typed on the canvas are committed before any action: an undo
    // right after typing undoes the typing and leaves it to redo.
    void typedWordsAreCommittedBeforeUndo()
    {
        ViewRig rig;
        const auto view = rig.make();
        // An earlier edit lies beneath the typing. If undo ran before the words were committed,
        // the notes would be undone in their place.
        view->model().setNotes(QStringLiteral("메모"));
        const TextElementPtr box = rig.boxOf(1);
        const QString before = box->plainText();
        SlideEditorCanvasView* canvas = view->canvasView();
        canvas->canvas().beginInlineEditing(box);
        QVERIFY(canvas->inlineEditor());
        canvas->inlineEditor()->setPlainText(QStringLiteral("새 가사"));

        child<QToolButton>(view.get(), "undo")->click();
        QCOMPARE(rig.boxOf(1)->plainText(), before);
        QCOMPARE(rig.rig.live->openSlides().at(1).slide->notes, QStringLiteral("메모"));
        QVERIFY(rig.rig.live->canRedo());
        QVERIFY(!canvas->canvas().isEditingText());
        // Redo brings back the words, which shows that they were committed as a step of their own
        // before being undone.
        child<QToolButton>(view.get(), "redo")->click();
        QCOMPARE(rig.boxOf(1)->plainText(), QStringLiteral("새 가사"));
    }

    // "완료" is the sheet's default button, yet Return stays where it means
    // something: on the canvas with one box it starts typing, in the box being
    // typed it breaks the line, in a number field it commits the number.
    // Where it means nothing else it is "완료".
    void returnInTheSheet_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("closes");
        QTest::newRow("canvas with one box") << "canvas" << false;
        QTest::newRow("the box being typed") << "typing" << false;
        QTest::newRow("a position field") << "field" << false;
        QTest::newRow("canvas with nothing selected") << "nothing" << true;
    }
    void returnInTheSheet()
    {
        QFETCH(QString, where);
        QFETCH(bool, closes);
        SheetRig rig;
        QVERIFY(rig.view);
        QTRY_VERIFY(rig.sheet->isVisible());
        QVERIFY(child<QPushButton>(rig.view, "done")->isDefault());
        SlideEditorCanvasView* canvas = rig.view->canvasView();
        const TextElementPtr box = rig.song.boxOf(1);
        const QString before = box->plainText();

        if (where == QLatin1String("canvas")) {
            canvas->canvas().select(box);
            canvas->setFocus();
            QTest::keyClick(canvas, Qt::Key_Return);
            QVERIFY(canvas->canvas().isEditingText());
            QVERIFY(canvas->inlineEditor());
            // The Return that opens the editor isn't typed into it: the text is still the old one,
            // with no new line.
            QCOMPARE(canvas->inlineEditor()->toPlainText(), before);
        } else if (where == QLatin1String("typing")) {
            canvas->canvas().beginInlineEditing(box);
            InlineTextEditor* editor = canvas->inlineEditor();
            QVERIFY(editor);
            editor->setFocus();
            // The editor opens with its words selected; without this the Return would replace
            // them.
            editor->moveCursor(QTextCursor::End);
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QStringLiteral("two"));
            QCOMPARE(editor->toPlainText(), before + QStringLiteral("\ntwo"));
            QVERIFY(canvas->canvas().isEditingText());
        } else if (where == QLatin1String("field")) {
            rig.view->model().setSelection(box);
            typeInto(rig.view->inspector()->positionRows().at(0)->field(), QStringLiteral("100"));
            QCOMPARE(box->frame.x, 100.0 + (1920 - 1000) / 2);
        } else {
            canvas->setFocus();
            QTest::keyClick(canvas, Qt::Key_Return);
        }

        if (closes) {
            QTRY_VERIFY(!rig.sheets.showsSlideEditor());
            // The test ends here because rig.sheet may be gone once the sheet has closed.
            return;
        }
        // Closing may not be immediate, hence the wait above, so pending events are run first; a
        // close on its way would then be seen.
        QCoreApplication::processEvents();
        QVERIFY(rig.sheets.showsSlideEditor());
        QVERIFY(rig.sheet->isVisible());
    }

    // The position notice follows placedByHand alone, and only under a
    // template with a box; the text notice shows for a template that sets
    // anything. Both follow the template as it comes and goes, with no edit.
    void templateNoticeStates_data()
    {
        QTest::addColumn<QString>("sets");
        QTest::addColumn<int>("placedByHand");       // -1: none
        QTest::addColumn<QString>("positionNotice"); // empty: hidden
        QTest::addColumn<bool>("backButton");
        QTest::addColumn<QString>("textNotice"); // empty: hidden
        const QString atTemplate =
            QStringLiteral("템플릿 ‘상자’ 위치에 있습니다. 옮기면 이 상자만 따로 자리를 잡습니다.");
        const QString byHand = QStringLiteral("직접 옮긴 상자라 템플릿 ‘상자’ 위치를 따르지 않습니다.");
        const QString boxApplied = QStringLiteral("⚠ 템플릿 '상자'이 적용 중입니다");
        QTest::newRow("box, never moved") << "box" << -1 << atTemplate << false << boxApplied;
        QTest::newRow("box, false counts as never moved") << "box" << 0 << atTemplate << false << boxApplied;
        QTest::newRow("box, placed by hand") << "box" << 1 << byHand << true << boxApplied;
        // A template without a box leaves the position alone, so there is nothing to follow or go
        // back to, even for a box placed by hand.
        QTest::newRow("font only, placed by hand")
            << "font" << 1 << QString() << false << QStringLiteral("⚠ 템플릿 '글꼴'이 적용 중입니다");
        QTest::newRow("nothing set, placed by hand") << "nothing" << 1 << QString() << false << QString();
    }
    void templateNoticeStates()
    {
        QFETCH(QString, sets);
        QFETCH(int, placedByHand);
        QFETCH(QString, positionNotice);
        QFETCH(bool, backButton);
        QFETCH(QString, textNotice);
        ViewRig rig;
        const auto view = rig.make();
        const TextElementPtr box = rig.boxOf(1);
        // placedByHand has three states, and a box that never had it set must behave like one set
        // to false. With −1 it is left unset.
        if (placedByHand >= 0)
            box->placedByHand = placedByHand == 1;
        view->model().setSelection(box);
        InspectorView* inspector = view->inspector();
        const auto noNotice = [inspector] {
            return inspector->templateNotice()->isHidden() && inspector->templatePositionButton()->isHidden() &&
                   inspector->textTemplateNotice()->isHidden();
        };
        QVERIFY(noNotice());

        TextTemplate active = TextTemplate::empty(QStringLiteral("빈 템플릿"));
        if (sets == QLatin1String("box"))
            active = standardBoxTemplate();
        if (sets == QLatin1String("font")) {
            active = TextTemplate::empty(QStringLiteral("글꼴"));
            active.fontName = QStringLiteral("Pretendard");
        }
        rig.rig.live->setTextTemplate(active);
        QCOMPARE(inspector->templateNotice()->isHidden(), positionNotice.isEmpty());
        if (!positionNotice.isEmpty()) {
            QCOMPARE(inspector->templateNotice()->text(), positionNotice);
            QVERIFY(inspector->templateNotice()->wordWrap());
        }
        QCOMPARE(!inspector->templatePositionButton()->isHidden(), backButton);
        QCOMPARE(inspector->textTemplateNotice()->isHidden(), textNotice.isEmpty());
        if (!textNotice.isEmpty())
            QCOMPARE(inspector->textTemplateNotice()->text(), textNotice);

        rig.rig.live->setTextTemplate(std::nullopt);
        QVERIFY(noNotice());
        QCOMPARE(rig.rig.live->undoCount(), 0);
    }

    // A right click on a row opens that row's menu over the real window,
    // leaving the edited slide and the highlighted rows as they were; its
    // "복제" copies that row, not the edited one.
    void rightClickOpensTheRowMenu()
    {
        ViewRig rig;
        rig.presets.setPresets({GroupPreset{QStringLiteral("브릿지"), RVColor{1, 0.5, 0, 1}},
                                GroupPreset{QStringLiteral("엔딩"), RVColor{0, 0, 1, 1}}});
        const auto view = rig.make();
        SlideListView* list = view->slideList();
        QTRY_COMPARE(list->rowCount(), 4);
        view->model().filmstripClick(0, false, false);
        view->model().filmstripClick(1, true, false);
        QCOMPARE(sorted(view->model().filmstripSelection()), (QList<int>{0, 1}));

        QStringList entries;
        QStringList addGroup;
        QStringList moveTo;
        // Looks for the menu until it is up, whenever its event arrives.
        QTimer menuWatch;
        // The right click may not return until the menu closes, if the menu runs an event loop of
        // its own, so the menu is read and clicked from a timer started beforehand.
        connect(&menuWatch, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped first, so the click below can't bring the timer back in while the menu
            // closes.
            menuWatch.stop();
            entries = entriesOf(*menu);
            if (QAction* sub = entryNamed(*menu, QStringLiteral("그룹 추가")); sub && sub->menu())
                addGroup = entriesOf(*sub->menu());
            if (QAction* sub = entryNamed(*menu, QStringLiteral("그룹으로 이동")); sub && sub->menu())
                moveTo = entriesOf(*sub->menu());
            QAction* duplicate = entryNamed(*menu, QStringLiteral("복제"));
            QVERIFY(duplicate);
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(duplicate).center());
        });
        menuWatch.start(10);
        ClickCatcher* third = list->catcher(2);
        QVERIFY(third);
        // Sent to the native window rather than the row, so Qt itself finds the widget under the
        // pointer. mapTo gives the row's centre in the view, which is the window here.
        QTest::mouseClick(view->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          third->mapTo(view.get(), third->rect().center()));
        QTRY_VERIFY(!entries.isEmpty());

        QCOMPARE(entries,
                 (QStringList{QStringLiteral("그룹 추가"), QStringLiteral("그룹으로 이동"), QStringLiteral("—"),
                              QStringLiteral("복제"), QStringLiteral("—"), QStringLiteral("삭제")}));
        QCOMPARE(addGroup, (QStringList{QStringLiteral("브릿지"), QStringLiteral("엔딩"), QStringLiteral("—"),
                                        QStringLiteral("그룹 종류 편집…")}));
        // Row 2 opens "후렴", whose entry is the one left disabled.
        QCOMPARE(moveTo, (QStringList{QStringLiteral("1절"), QStringLiteral("[후렴]")}));
        QCOMPARE(groupsOf(*rig.rig.live), QStringLiteral("1절:s0,s1 후렴:s2,+,s3"));
        // The copy at index 3 becomes the edited slide; the highlight keeps its indices.
        QCOMPARE(rig.rig.live->editingSlideIndex(), std::optional<int>(3));
        QCOMPARE(sorted(view->model().filmstripSelection()), (QList<int>{0, 1}));
        QCOMPARE(rig.rig.live->undoCount(), 1);
    }

    // Each entry acts on the row it was opened on, whatever is highlighted
    // or edited: the group commands keep the edited slide by identity and
    // empty the highlight, "복제" and "삭제" clamp the edited index and keep it.
    void rowMenuEntriesAct_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("entry");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<int>("editing");
        QTest::addColumn<QList<int>>("highlighted");
        QTest::addColumn<int>("settingsOpened");
        const QList<int> kept{0, 1};
        // The new group starts at the slide the menu was opened on: s3 leaves 후렴, which keeps s2.
        QTest::newRow("a kind on a slide inside a group splits it")
            << 3 << QStringList{"그룹 추가", "브릿지"} << "1절:s0,s1 후렴:s2 브릿지:s3" << 1 << QList<int>{} << 0;
        // There is nothing before s2 in its group to split off, so the group takes the new name
        // whole.
        QTest::newRow("a kind on a group's first slide renames the group")
            << 2 << QStringList{"그룹 추가", "브릿지"} << "1절:s0,s1 브릿지:s2,s3" << 1 << QList<int>{} << 0;
        QTest::newRow("editing the kinds opens the settings")
            << 2 << QStringList{"그룹 추가", "그룹 종류 편집…"} << "1절:s0,s1 후렴:s2,s3" << 1 << kept << 1;
        // s0 goes to the end of 후렴. The edited slide is still s1, whose index drops from 1 to 0
        // because s0 was before it.
        QTest::newRow("moved to another group, the edited slide followed")
            << 0 << QStringList{"그룹으로 이동", "후렴"} << "1절:s1 후렴:s2,s3,s0" << 0 << QList<int>{} << 0;
        // The copy of row 3 lands at index 4 and is edited, though slide 1 was edited before.
        QTest::newRow("duplicating the last slide edits the copy")
            << 3 << QStringList{"복제"} << "1절:s0,s1 후렴:s2,s3,+" << 4 << kept << 0;
        // Editing goes to the index of the deleted row, held to the last one left: row 3 of four
        // becomes 2, as three slides remain.
        QTest::newRow("deleting the last slide edits the new last")
            << 3 << QStringList{"삭제"} << "1절:s0,s1 후렴:s2" << 2 << kept << 0;
        QTest::newRow("deleting an earlier slide") << 0 << QStringList{"삭제"} << "1절:s1 후렴:s2,s3" << 0 << kept << 0;
    }
    void rowMenuEntriesAct()
    {
        QFETCH(int, row);
        QFETCH(QStringList, entry);
        QFETCH(QString, groups);
        QFETCH(int, editing);
        QFETCH(QList<int>, highlighted);
        QFETCH(int, settingsOpened);
        ViewRig rig;
        rig.presets.setPresets({GroupPreset{QStringLiteral("브릿지"), RVColor{1, 0.5, 0, 1}}});
        int opened = 0;
        const auto view = rig.make();
        // Counts the request instead of opening settings, so the test can tell that entry from the
        // ones that edit the song.
        view->slideList()->openSettings = [&opened] { ++opened; };
        view->model().filmstripClick(0, false, false);
        view->model().filmstripClick(1, true, false);
        const int revision = view->model().revision();

        QMenu menu;
        view->slideList()->fillMenu(menu, row);
        QMenu* level = &menu;
        QAction* action = nullptr;
        // Walks the path of titles: each is looked up in the present menu, then its submenu
        // becomes the next one. The last title is a leaf whose menu() is null, which does no harm
        // as the loop ends there.
        for (const QString& title : entry) {
            action = entryNamed(*level, title);
            QVERIFY2(action, qPrintable(title));
            QVERIFY(action->isEnabled());
            level = action->menu();
        }
        action->trigger();

        QCOMPARE(groupsOf(*rig.rig.live), groups);
        QCOMPARE(rig.rig.live->editingSlideIndex(), std::optional<int>(editing));
        QCOMPARE(sorted(view->model().filmstripSelection()), highlighted);
        QCOMPARE(opened, settingsOpened);
        // Opening the settings edits nothing, so it adds neither an undo step nor a revision; the
        // other entries add one of both.
        QCOMPARE(rig.rig.live->undoCount(), settingsOpened ? 0 : 1);
        QCOMPARE(view->model().revision(), settingsOpened ? revision : revision + 1);
    }

    // "삭제" never takes the last slide; "그룹으로 이동" is off while an
    // arrangement decides the order.
    void rowMenuRefusals()
    {
        {
            ViewRig rig(1);
            // The rig set index 1, which a song of one slide doesn't have.
            rig.rig.live->setEditingSlideIndex(0);
            const auto view = rig.make();
            QMenu menu;
            view->slideList()->fillMenu(menu, 0);
            QVERIFY(!entryNamed(menu, QStringLiteral("삭제"))->isEnabled());
            QVERIFY(entryNamed(menu, QStringLiteral("복제"))->isEnabled());
        }
        ViewRig rig;
        const SongPtr song = rig.rig.live->openDocument();
        // The arrangement names the two groups in reverse, g2 before g1, so the order comes from
        // it and not from the groups; moving a slide to another group is then refused, while
        // deleting still works.
        const SongArrangement reversed{QStringLiteral("역순"), QStringLiteral("a1"), {"g2", "g1"}};
        song->arrangements.append(reversed);
        rig.rig.live->selectArrangement(reversed);
        const auto view = rig.make();
        QMenu menu;
        view->slideList()->fillMenu(menu, 0);
        QVERIFY(!entryNamed(menu, QStringLiteral("그룹으로 이동"))->isEnabled());
        QVERIFY(entryNamed(menu, QStringLiteral("삭제"))->isEnabled());
    }

    // Nothing selected, or a box of another slide, shows the empty state.
    void emptyStateWithoutABoxOnTheEditedSlide()
    {
        ViewRig rig;
        const auto view = rig.make();
        QVERIFY(view->inspector()->showsEmptyState());
        view->model().setSelection(rig.boxOf(1));
        QVERIFY(!view->inspector()->showsEmptyState());
        // The selection isn't cleared by hand: the box belongs to slide 1, so it stops counting
        // once slide 2 is edited.
        rig.rig.live->setEditingSlideIndex(2);
        QVERIFY(view->inspector()->showsEmptyState());
    }
};

// QTEST_MAIN creates the QApplication before the test object, and so before its settings sandbox.
QTEST_MAIN(tst_SlideEditorView)
#include "tst_SlideEditorView.moc"
