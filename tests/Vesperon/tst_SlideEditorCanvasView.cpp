/*
 * Drives the slide editor's canvas widget with synthetic mouse, key, wheel, pinch and input method
 * events and checks what becomes of the slide, the undo history and the saved file. Two tests edit
 * through the live controller of EditingRig; the others use ViewRig, apart from one that builds
 * its own view. ViewRig shares its element and slide with the view, so an edit can be read back
 * through the same pointers, and it counts the callbacks around each edit. The mouse helpers take
 * explicit timestamps, because the gap between presses decides whether they make a double click.
 */
#include <LiveKit/EditingFixtures.h>

#include <Support/SongFixtures.h>

#include <ServiceKit/Keys/KeyBinding.h>
#include <SongKit/Model/SongCodec.h>
#include <Vesperon/Editor/InlineTextEditor.h>
#include <Vesperon/Editor/SlideEditorCanvasView.h>

#include <QApplication>
#include <QStyleHints>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

using namespace vesperon;
using namespace vesperon::test;

namespace {

void mouse(QWidget* widget, QEvent::Type type, QPointF at, quint64 timestampMs = 0,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The two values must fit the moment: during a move the left button is held but caused
    // nothing, so button is none and buttons is left; at a release left is the cause and no button
    // is held any more.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    event.setTimestamp(timestampMs);
    QApplication::sendEvent(widget, &event);
}

// Typing without an input method: one key event per character.
void type(QWidget* widget, const QString& text)
{
    // Hangul syllables such as 가 are one QChar each, so they arrive whole. The key code is 0,
    // which leaves the text as the part that says what was typed.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void click(QWidget* widget, QPointF at, quint64 timestampMs)
{
    mouse(widget, QEvent::MouseButtonPress, at, timestampMs);
    mouse(widget, QEvent::MouseButtonRelease, at, timestampMs);
}

// A view of 960 by 540 (scale 0.5) editing a slide with one middle-aligned
// box "가사" in a 60-point font at (100, 100, 400, 200), its edit callbacks counted.
struct ViewRig {
    // element is built first and put into slide, so both refer to the same box. The callbacks
    // capture this, so a rig has to stay where it was constructed.
    ViewRig()
    {
        element = textBox({StyledRun{QStringLiteral("가사"), textStyle(QStringLiteral("Noto Sans CJK KR"), 60)}},
                          RVRect3D{100, 100, 0, 400, 200}, QStringLiteral("A"));
        slide = slideWith({SlideElement(element)});
        view.resize(960, 540);
        view.setSlide(slide);
        view.onEditWillBegin = [this] { ++begins; };
        view.onEditCommitted = [this] { ++commits; };
    }
    void doubleClickBox()
    {
        // (150, 100) in the view is (300, 200) on the slide, the centre of the box. The presses
        // are 100 ms apart, close enough to pair; pending events then run before a test asks for
        // the editor.
        click(&view, QPointF(150, 100), 1000);
        click(&view, QPointF(150, 100), 1100);
        QApplication::processEvents();
    }

    TextElementPtr element;
    SlidePtr slide;
    SlideEditorCanvasView view;
    int begins = 0;
    int commits = 0;
};

} // namespace

class tst_SlideEditorCanvasView : public QObject {
    Q_OBJECT

private slots:
    // The real live controller, a song in a temporary folder: one drag of
    // several moves is one undo step and one save, and the slide being
    // edited is announced to the thumbnails.
    void aDragIsOneUndoStepAndOneSave()
    {
        EditingRig rig;
        const LibraryItemPtr item = rig.openNew(QStringLiteral("곡.vesperon"));
        QVERIFY(EditingRig::settled());
        const SlidePtr slide = rig.live->openSlides().at(1).slide;
        QStringList announced;
        int observer = 0;
        // The address of observer is the key it is registered and removed under. The lambda writes
        // to a local list, so it has to be removed before this test returns.
        rig.live->setSlideContentObserver(&observer, [&](const QString& id) { announced << id; });

        SlideEditorCanvasView view;
        view.resize(960, 540);
        view.editThrough(*rig.live, [] { return std::optional<int>(1); });
        view.setDocumentSize(QSizeF(1920, 1080));
        view.setSlide(slide);
        TextElementPtr selected;
        view.onSelectionChanged = [&](const TextElementPtr& element) { selected = element; };

        // The box is at (100, 100, 1000, 400): (50, 50)…(550, 250) in the view.
        mouse(&view, QEvent::MouseButtonPress, QPointF(300, 150), 10);
        QCOMPARE(selected, slide->textElements().first());
        // The moves go to (310, 155), (320, 160) and (340, 170). The release at the last of these
        // adds no distance, so the drag measures (40, 20) in the view.
        for (const int step : {10, 20, 40})
            mouse(&view, QEvent::MouseMove, QPointF(300 + step, 150 + step / 2), 20);
        mouse(&view, QEvent::MouseButtonRelease, QPointF(340, 170), 30);

        QVERIFY(EditingRig::settled());
        QCOMPARE(rig.live->undoCount(), 1);
        QVERIFY(!rig.live->hasUnsavedChanges());
        QVERIFY(!rig.live->autosavePending());
        QVERIFY(rig.live->lastSavedAt());
        QCOMPARE(announced, QStringList{QStringLiteral("s1")});
        const SongPtr onDisk = SongCodec::read(item->info.url);
        const TextElementPtr saved = onDisk->groups.first()->slides.at(1)->textElements().first();
        // At scale 0.5 the (40, 20) of the view is (80, 40) on the slide: 100 + 80 and 100 + 40.
        QCOMPARE(saved->frame.x, 180.0);
        QCOMPARE(saved->frame.y, 140.0);
        QVERIFY(saved->isPlacedByHand());

        QVERIFY(rig.live->undo());
        QCOMPARE(rig.live->openSlides().at(1).slide->textElements().first()->frame.x, 100.0);
        rig.live->removeSlideContentObserver(&observer);
    }

    // A click that changes nothing leaves no undo step and nothing unsaved.
    void aClickIsNoEdit()
    {
        EditingRig rig;
        rig.openNew(QStringLiteral("곡.vesperon"));
        SlideEditorCanvasView view;
        view.resize(960, 540);
        view.editThrough(*rig.live, [] { return std::optional<int>(0); });
        view.setSlide(rig.live->openSlides().at(0).slide);
        click(&view, QPointF(300, 150), 10);
        // The second gesture starts almost five seconds after the click, so the two don't pair
        // into a double click. Its move has no distance, which must not count as a drag.
        mouse(&view, QEvent::MouseButtonPress, QPointF(300, 150), 5000);
        mouse(&view, QEvent::MouseMove, QPointF(300, 150), 5010);
        mouse(&view, QEvent::MouseButtonRelease, QPointF(300, 150), 5020);
        QCOMPARE(rig.live->undoCount(), 0);
        QVERIFY(!rig.live->hasUnsavedChanges());
    }

    void inlineEditorIsSetUpOverTheBox_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<double>("fontPixels");
        QTest::newRow("scale 0.5") << QSize(960, 540) << 30.0;
        // The scale is 96 / 1920 = 0.05, and 60 × 0.05 gives 3, which the floor raises to 6.
        QTest::newRow("scale 0.05: the 6-point floor") << QSize(96, 54) << 6.0;
    }

    void inlineEditorIsSetUpOverTheBox()
    {
        QFETCH(QSize, viewSize);
        QFETCH(double, fontPixels);
        ViewRig rig;
        rig.view.resize(viewSize);
        const double scale = rig.view.canvas().slideTransform().scale;
        rig.view.canvas().beginInlineEditing(rig.element);
        InlineTextEditor* editor = rig.view.inlineEditor();
        QVERIFY(editor);
        QCOMPARE(editor->parentWidget(), &rig.view);
        QCOMPARE(editor->toPlainText(), QStringLiteral("가사"));
        // The words start out selected, so the first character typed replaces them; the typing
        // tests below rely on this.
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("가사"));
        // Points become pixels at 96 to the inch: 22.5 points × 96 / 72 = 30.
        QCOMPARE(editor->font().pointSizeF() * 96 / 72, fontPixels);
        QCOMPARE(editor->geometry(), QRectF(100 * scale, 100 * scale, 400 * scale, 200 * scale).toAlignedRect());
        // Middle alignment: the text starts below half the box's slack.
        QVERIFY(editor->topInset() > 0);
        // Half the box height is 100 × scale, the inset a text of no height would need; the extra
        // 1 leaves room for rounding, so the limit is 51 at scale 0.5 and 6 at 0.05.
        QVERIFY(editor->topInset() < qRound(100 * scale) + 1);
        QVERIFY(editor->alignment().testFlag(Qt::AlignHCenter));
    }

    void escapeThrowsTheWordsAway()
    {
        ViewRig rig;
        rig.doubleClickBox();
        InlineTextEditor* editor = rig.view.inlineEditor();
        QVERIFY(editor);
        type(editor, QStringLiteral("다른 말"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!rig.view.inlineEditor());
        QVERIFY(!rig.view.canvas().isEditingText());
        QCOMPARE(rig.element->plainText(), QStringLiteral("가사"));
        // Both counters just go up, so a sum of 0 means neither callback ran.
        QCOMPARE(rig.begins + rig.commits, 0);
    }

    // Return types a line; Ctrl+Return commits everything, the composition
    // the input method still holds included, as one edit.
    void ctrlReturnCommitsWithTheOpenComposition()
    {
        ViewRig rig;
        rig.doubleClickBox();
        InlineTextEditor* editor = rig.view.inlineEditor();
        QVERIFY(editor);
        type(editor, QStringLiteral("주 은혜"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(rig.view.canvas().isEditingText());
        QInputMethodEvent composing(QStringLiteral("임"), {});
        QApplication::sendEvent(editor, &composing);
        QCOMPARE(editor->preedit(), QStringLiteral("임"));
        // A composition isn't part of the document yet: the text ends at the new line while 임 sits
        // in preedit. A commit that took toPlainText alone would lose it.
        QCOMPARE(editor->toPlainText(), QStringLiteral("주 은혜\n"));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.element->plainText(), QStringLiteral("주 은혜\n임"));
        QCOMPARE(rig.begins, 1);
        QCOMPARE(rig.commits, 1);
        QVERIFY(!rig.view.inlineEditor());
    }

    void aThirdClickIsASinglePress()
    {
        ViewRig rig;
        click(&rig.view, QPointF(150, 100), 1000);
        click(&rig.view, QPointF(150, 100), 1100);
        QVERIFY(rig.view.canvas().isEditingText());
        QApplication::processEvents();
        // The third press commits and closes the editor instead of opening another.
        click(&rig.view, QPointF(150, 100), 1200);
        // The third press comes 100 ms after the second, near enough to pair with it, so the
        // second must have used up the pair.
        QVERIFY(!rig.view.canvas().isEditingText());
        // Slow presses are two single clicks.
        click(&rig.view, QPointF(150, 100), 5000);
        click(&rig.view, QPointF(150, 100), 5000 + QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QVERIFY(!rig.view.canvas().isEditingText());
    }

    void aNewRevisionCommitsTheOpenEditAndStartsAFreshCanvas()
    {
        ViewRig rig;
        QList<SlideEditorCanvas*> ready;
        rig.view.onReady = [&](SlideEditorCanvas& canvas) { ready << &canvas; };
        rig.view.setShowsGrid(true);
        rig.view.canvas().setZoom(2);
        rig.doubleClickBox();
        type(rig.view.inlineEditor(), QStringLiteral("고친 말"));
        // Kept just to be compared by address: setRevision replaces the canvas, so this pointer
        // must not be followed afterwards.
        SlideEditorCanvas* before = &rig.view.canvas();
        rig.view.setRevision(1);
        QCOMPARE(rig.element->plainText(), QStringLiteral("고친 말"));
        QCOMPARE(rig.begins, 1);
        QCOMPARE(rig.commits, 1);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first(), &rig.view.canvas());
        QVERIFY(ready.first() != before);
        // Zoom, selection and editing belong to the old canvas and start over; the slide and the
        // grid setting are handed to the new one.
        QCOMPARE(rig.view.canvas().zoom(), 1.0);
        QVERIFY(rig.view.canvas().selectedIDs().isEmpty());
        QVERIFY(!rig.view.canvas().isEditingText());
        QCOMPARE(rig.view.canvas().slide(), rig.slide);
        QVERIFY(rig.view.canvas().showsGrid());
        rig.view.setRevision(1);
        QCOMPARE(ready.size(), 1);
    }

    void closingTheViewKeepsTheWordsBeingTyped()
    {
        // The counters and the element live outside the inner scope because the view commits while
        // it is being destroyed, which calls both callbacks.
        int begins = 0;
        int commits = 0;
        const TextElementPtr element =
            textBox({StyledRun{QStringLiteral("가사"), textStyle(QStringLiteral("Noto Sans CJK KR"), 60)}},
                    RVRect3D{100, 100, 0, 400, 200}, QStringLiteral("A"));
        {
            SlideEditorCanvasView view;
            view.resize(960, 540);
            view.setSlide(slideWith({SlideElement(element)}));
            view.onEditWillBegin = [&] { ++begins; };
            view.onEditCommitted = [&] { ++commits; };
            view.canvas().beginInlineEditing(element);
            type(view.inlineEditor(), QStringLiteral("마지막 말"));
        }
        QCOMPARE(element->plainText(), QStringLiteral("마지막 말"));
        QCOMPARE(begins, 1);
        QCOMPARE(commits, 1);
    }

    void wheelAndPinchZoom_data()
    {
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<double>("zoom");
        QTest::newRow("Ctrl+wheel notch") << QPoint() << QPoint(0, 120) << true << 1.1;
        // Both deltas are given and the pixels win: 50 pixels make 1.5, whatever the angle says.
        QTest::newRow("Ctrl+trackpad pixels") << QPoint(0, 50) << QPoint(0, 400) << true << 1.5;
        QTest::newRow("wheel alone at zoom 1") << QPoint() << QPoint(0, 120) << false << 1.0;
    }

    void wheelAndPinchZoom()
    {
        QFETCH(QPoint, pixels);
        QFETCH(QPoint, angle);
        QFETCH(bool, ctrl);
        QFETCH(double, zoom);
        ViewRig rig;
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), pixels, angle, Qt::NoButton,
                          ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&rig.view, &wheel);
        QVERIFY(qAbs(rig.view.canvas().zoom() - zoom) < 1e-9);
        // Without Ctrl the wheel event is left unaccepted, so Qt can pass it to the parent widget.
        QCOMPARE(wheel.isAccepted(), ctrl);
        // The gesture's value is a change relative to the present zoom: 0.5 multiplies it by 1.5,
        // so 1.1 becomes 1.65.
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10),
                                  QPointF(10, 10), QPointF(10, 10), 0.5, QPointF());
        QApplication::sendEvent(&rig.view, &pinch);
        QVERIFY(qAbs(rig.view.canvas().zoom() - zoom * 1.5) < 1e-9);
    }

    // Keys by position: Ctrl with the D key duplicates even when the Korean
    // input method types ㅇ there.
    void keysAreReadByPosition()
    {
        ViewRig rig;
        rig.view.canvas().select(rig.element);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::ControlModifier, 40 /* D */, 0, 0, QStringLiteral("ㅇ"));
        QApplication::sendEvent(&rig.view, &press);
        QCOMPARE(rig.slide->textElements().size(), 2);
        QCOMPARE(rig.begins, 1);
        QCOMPARE(rig.commits, 1);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&rig.view, &space);
        QVERIFY(!space.isAccepted());
    }
};

// The macro creates the QApplication that widgets need. The .moc include has to stay because a
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_SlideEditorCanvasView)
#include "tst_SlideEditorCanvasView.moc"
