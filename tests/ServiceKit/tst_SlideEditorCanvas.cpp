/*
 * Drives the slide editor's canvas without a window: pointer, wheel and key input goes in as plain
 * values, and the results are read back from the slide's boxes, the selection and painted images.
 * A rig joins one slide, one canvas and recording callbacks, and its log shows in which order
 * selection changes, edit begins and commits arrive. Pointer positions are in view points and box
 * frames in document points, so most numbers differ by the scale of 0.5. An inline editor is
 * imitated by a string that the canvas fetches when it ends the edit.
 */
#include <ServiceKit/Editor/SlideEditorCanvas.h>
#include <ServiceKit/Editor/SlideEditorPainter.h>
#include <ServiceKit/Keys/KeyBinding.h>

#include <SongKit/Model/Shape.h>
#include <SongKit/Model/SongCodec.h>

#include <Support/InkBounds.h>
#include <Support/SongFixtures.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Handle = SlideEditorCanvas::Handle;

namespace {

const QString font = QStringLiteral("Noto Sans CJK KR");

// Makes a text box with a single 60 point run. The id becomes the box's uuid, which the log and
// the selection checks compare against.
TextElementPtr box(const QString& id, const RVRect3D& frame, const QString& text = QStringLiteral("가사"),
                   VerticalAlignment alignment = VerticalAlignment::middle)
{
    return textBox({StyledRun{text, textStyle(font, 60)}}, frame, id, alignment);
}

// A canvas showing 1920 by 1080 at scale 0.5 (a 960 by 540 view, no offsets):
// view points are document points halved. Boxes A and B, and a
// shape on top of them that the canvas never takes.
struct Rig {
    // The callbacks capture this, so a rig must stay where it was built and not be copied or
    // moved. They are attached after setSlide, which keeps the set-up out of the log.
    Rig()
    {
        // The z of 3 is there to be kept: moves and nudges rewrite the frame, and later checks
        // expect the 3 to survive.
        a = box(QStringLiteral("A"), RVRect3D{100, 100, 3, 400, 200});
        b = box(QStringLiteral("B"), RVRect3D{1000, 600, 0, 400, 200});
        // Later elements lie on top, so where A and B overlap a press takes B.
        slide = slideWith({SlideElement(a), SlideElement(b)});
        slide->addShapeElement(RVRect3D{0, 0, 0, 1920, 1080}, RVColor{1, 1, 1, 0.25});
        canvas.setViewSize(QSizeF(960, 540));
        canvas.setSlide(slide);
        canvas.onEditWillBegin = [this] { log << QStringLiteral("begin"); };
        canvas.onEditCommitted = [this] { log << QStringLiteral("commit"); };
        canvas.onSelectionChanged = [this](const TextElementPtr& e) {
            log << QStringLiteral("sel:") + (e ? e->uuid : QStringLiteral("-"));
        };
        canvas.onRedraw = [this] { ++redraws; };
        // Typed text starts as the box's own text, so a commit without further typing counts as
        // unchanged.
        canvas.onInlineEditorOpen = [this](const SlideEditorCanvas::InlineEditorSetup& setup) {
            editor = setup;
            typed = setup.text;
        };
        canvas.onInlineEditorClose = [this] { editor.reset(); };
        // The canvas pulls the text through this callback, so a test assigns typed before it ends
        // the edit.
        canvas.inlineEditorText = [this] { return typed; };
    }

    // Positions are view points. Two clicks stand for a double click, which opens the inline
    // editor on a box that has text.
    static SlideEditorCanvas::Pointer at(double x, double y, quint64 flags = 0, int clicks = 1)
    {
        return SlideEditorCanvas::Pointer{QPointF(x, y), flags, clicks};
    }
    // Makes one complete gesture with a single move. Tests that look at the state in the middle of
    // a drag send the three events themselves.
    void drag(QPointF from, QPointF to, quint64 flags = 0)
    {
        canvas.mouseDown(at(from.x(), from.y(), flags));
        canvas.mouseDragged(at(to.x(), to.y(), flags));
        canvas.mouseUp();
    }
    int count(const QString& entry) const { return int(log.count(entry)); }

    TextElementPtr a;
    TextElementPtr b;
    SlidePtr slide;
    SlideEditorCanvas canvas;
    QStringList log;
    int redraws = 0;
    // Has a value only between the open and close callbacks, so it tells whether an editor is
    // showing.
    std::optional<SlideEditorCanvas::InlineEditorSetup> editor;
    QString typed;
};

KeyPress key(quint16 code, quint64 flags = 0, const QString& characters = QString())
{
    return KeyPress{code, flags, characters};
}

// Leaves out z, which the tests that care compare separately. Numbers are written with at most six
// significant digits, so tiny rounding errors don't show.
QString frameOf(const TextElement& element)
{
    const RVRect3D& f = element.frame;
    return QStringLiteral("%1,%2,%3,%4").arg(f.x).arg(f.y).arg(f.width).arg(f.height);
}

} // namespace

// Every slot builds a fresh rig, but the clipboard is static and outlives it. A test that pastes
// must therefore fill the clipboard first.
class TestSlideEditorCanvas : public QObject {
    Q_OBJECT

private slots:
    void pressingSelectsAndEmptySpaceClears()
    {
        Rig rig;
        rig.canvas.mouseDown(Rig::at(100, 80)); // inside A (50..250, 50..150)
        rig.canvas.mouseUp();
        QCOMPARE(rig.canvas.selectedElement(), rig.a);
        rig.canvas.mouseDown(Rig::at(900, 20)); // over the shape only
        rig.canvas.mouseUp();
        QVERIFY(rig.canvas.selectedIDs().isEmpty());
        QCOMPARE(rig.log, (QStringList{"sel:A", "sel:-"}));
        // Empty space with nothing selected still reports none.
        rig.log.clear();
        rig.canvas.mouseDown(Rig::at(900, 20));
        rig.canvas.mouseUp();
        QCOMPARE(rig.log, QStringList{"sel:-"});
        // With Shift it keeps the selection and reports nothing.
        rig.canvas.select(rig.a);
        rig.log.clear();
        rig.canvas.mouseDown(Rig::at(900, 20, ModifierFlag::shift));
        // A press on empty space starts a marquee at once, before any movement. Released without a
        // move, it must leave the Shift selection alone.
        QVERIFY(rig.canvas.marqueeRect());
        rig.canvas.mouseUp();
        QCOMPARE(rig.canvas.selectedElement(), rig.a);
        QVERIFY(rig.log.isEmpty());
    }

    void dragMovesWithSnappingAsOneEdit()
    {
        Rig rig;
        // A's left edge at 100: a drag of -44.5 view points (-89 document)
        // leaves it 11 from the edge, which snaps to 0.
        rig.drag(QPointF(100, 80), QPointF(55.5, 80));
        QCOMPARE(frameOf(*rig.a), QStringLiteral("0,100,400,200"));
        QCOMPARE(rig.a->frame.z, 3.0);
        QVERIFY(rig.a->isPlacedByHand());
        // The press selects first, and the whole move is then bracketed by one begin and one
        // commit.
        QCOMPARE(rig.log, (QStringList{"sel:A", "begin", "commit"}));
        QVERIFY(rig.canvas.guides().isEmpty());
    }

    void pressAndReleaseWithoutMovementIsNoEdit()
    {
        Rig rig;
        rig.canvas.mouseDown(Rig::at(100, 80));
        rig.canvas.mouseUp();
        QCOMPARE(frameOf(*rig.a), QStringLiteral("100,100,400,200"));
        // A bare press must not even set the flag: it stays without a value, which is different
        // from false.
        QVERIFY(!rig.a->placedByHand.has_value());
        QCOMPARE(rig.count("begin") + rig.count("commit"), 0);
    }

    void guidesShowWhileDragging()
    {
        Rig rig;
        rig.canvas.mouseDown(Rig::at(100, 80));
        rig.canvas.mouseDragged(Rig::at(55.5, 80));
        // Guides live only during the drag. The left edge snapped to x = 0, so one guide stands at
        // 0, and the release removes it.
        QCOMPARE(rig.canvas.guides(), (QList<SlideEditorCanvas::Guide>{{true, 0}}));
        rig.canvas.mouseUp();
        QVERIFY(rig.canvas.guides().isEmpty());
    }

    // Uses the same -44.5 across that snaps a single box to 0. For a group A must stop at 100 - 89
    // = 11 and B at 1000 - 89 = 911, both 20 lower, since snapping one box would change the
    // distances between them.
    void groupMoveKeepsEveryBoxsOffsetWithoutSnapping()
    {
        Rig rig;
        rig.canvas.selectAll();
        rig.drag(QPointF(100, 80), QPointF(55.5, 90));
        QCOMPARE(frameOf(*rig.a), QStringLiteral("11,120,400,200"));
        QCOMPARE(frameOf(*rig.b), QStringLiteral("911,620,400,200"));
        QVERIFY(rig.canvas.guides().isEmpty());
        QCOMPARE(rig.count("begin"), 1);
        QCOMPARE(rig.count("commit"), 1);
    }

    void shiftLocksTheMoveToOneAxis_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QString>("frame");
        // From (600, 350) on B; deltas in view points, doubled on the slide.
        QTest::newRow("mostly across") << QPointF(615, 355) << "1030,600,400,200";
        QTest::newRow("equal goes down") << QPointF(610, 360) << "1000,620,400,200";
    }

    // The larger distance wins and the other is dropped: 15 across against 5 down moves x by 30
    // and y by 0. On a tie, 10 against 10, the box goes down by 20.
    void shiftLocksTheMoveToOneAxis()
    {
        QFETCH(QPointF, to);
        QFETCH(QString, frame);
        Rig rig;
        rig.canvas.mouseDown(Rig::at(600, 350));
        rig.canvas.mouseDragged(Rig::at(to.x(), to.y(), ModifierFlag::shift));
        rig.canvas.mouseUp();
        QCOMPARE(frameOf(*rig.b), frame);
    }

    // The pressed box leaves the selection: the box that stays must not jump
    // onto the removed box's frame.
    void aModifierPressThatRemovesTheBoxDragsNothing_data()
    {
        QTest::addColumn<quint64>("modifier");
        QTest::newRow("shift") << ModifierFlag::shift;
        QTest::newRow("ctrl") << ModifierFlag::command;
    }

    // The press takes A out and leaves B selected. The following move of 60 by 40 must touch
    // neither box, and the log must hold the selection change but no begin.
    void aModifierPressThatRemovesTheBoxDragsNothing()
    {
        QFETCH(quint64, modifier);
        Rig rig;
        rig.canvas.selectAll();
        rig.log.clear();
        rig.canvas.mouseDown(Rig::at(100, 80, modifier));
        QCOMPARE(rig.canvas.selectedElement(), rig.b);
        rig.canvas.mouseDragged(Rig::at(160, 120, modifier));
        rig.canvas.mouseUp();
        QCOMPARE(frameOf(*rig.b), QStringLiteral("1000,600,400,200"));
        QCOMPARE(frameOf(*rig.a), QStringLiteral("100,100,400,200"));
        QCOMPARE(rig.log, QStringList{"sel:B"});
    }

    // The press first adds A to the selection, and the same gesture then drags the group: 10 view
    // points move both boxes 20 document points.
    void aModifierPressThatAddsTheBoxMovesBoth()
    {
        Rig rig;
        rig.canvas.select(rig.b);
        rig.canvas.mouseDown(Rig::at(100, 80, ModifierFlag::command));
        rig.canvas.mouseDragged(Rig::at(110, 80, ModifierFlag::command));
        rig.canvas.mouseUp();
        QCOMPARE(frameOf(*rig.a), QStringLiteral("120,100,400,200"));
        QCOMPARE(frameOf(*rig.b), QStringLiteral("1020,600,400,200"));
    }

    // The size follows the distance from the press point, not from the handle: 306 - 256 = 50 view
    // points widen A by 100, to 500. Shift keeps the proportions, so the height becomes 200 * 500
    // / 400 = 250, while the top left corner stays.
    void handleDragResizes()
    {
        Rig rig;
        rig.canvas.select(rig.a);
        rig.log.clear();
        // A's right handle is at (250, 100) in the view; press 6 points off it.
        rig.canvas.mouseDown(Rig::at(256, 104));
        rig.canvas.mouseDragged(Rig::at(306, 104, ModifierFlag::shift));
        rig.canvas.mouseUp();
        QCOMPARE(frameOf(*rig.a), QStringLiteral("100,100,500,250"));
        QCOMPARE(rig.log, (QStringList{"begin", "commit"}));
        // Handles answer only while exactly one box is selected.
        rig.canvas.selectAll();
        rig.canvas.mouseDown(Rig::at(300, 225)); // A's bottom-right now, outside both boxes
        QVERIFY(!rig.canvas.isDragging());
        QVERIFY(rig.canvas.marqueeRect());
        rig.canvas.mouseUp();
    }

    // The first band runs from (480, 280) to (580, 380) and covers just part of B (500..700,
    // 300..400), so touching a box is enough to catch it. The band in the fourth row lies to the
    // right of A and catches nothing.
    void marqueeReplacesOrExtendsBySlideFrames_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<QRectF>("band");
        QTest::addColumn<QString>("selected");
        QTest::newRow("replace") << QStringList{"A"} << quint64(0) << QRectF(480, 280, 100, 100) << "B";
        QTest::newRow("replace, begun with Ctrl")
            << QStringList{"A"} << ModifierFlag::command << QRectF(480, 280, 100, 100) << "B";
        QTest::newRow("extend with Shift")
            << QStringList{"A"} << ModifierFlag::shift << QRectF(480, 280, 100, 100) << "A,B";
        QTest::newRow("nothing caught") << QStringList{"A"} << quint64(0) << QRectF(300, 20, 50, 30) << "";
        QTest::newRow("both") << QStringList{} << quint64(0) << QRectF(20, 20, 600, 400) << "A,B";
    }

    void marqueeReplacesOrExtendsBySlideFrames()
    {
        QFETCH(QStringList, before);
        QFETCH(quint64, flags);
        QFETCH(QRectF, band);
        QFETCH(QString, selected);
        Rig rig;
        if (before.contains("A"))
            rig.canvas.select(rig.a);
        // The press carries Shift in every row so that it doesn't clear the selection itself. The
        // flags of the move then decide: without Shift there, the boxes caught replace A.
        rig.canvas.mouseDown(Rig::at(band.left(), band.top(), flags | ModifierFlag::shift));
        rig.canvas.mouseDragged(Rig::at(band.right(), band.bottom(), flags));
        QCOMPARE(rig.canvas.marqueeRect(), std::optional<QRectF>(band));
        rig.canvas.mouseUp();
        QStringList ids;
        for (const TextElementPtr& element : rig.canvas.selectedElements())
            ids << element->uuid;
        QCOMPARE(ids.join(u','), selected);
        QVERIFY(!rig.canvas.marqueeRect());
    }

    // The template's box is shown at 48..912 by 43..497 in the view. A band from (20, 20) to (60,
    // 60) would touch it for both A and B, but of their own frames it reaches only A's, which
    // begins at (50, 50).
    void marqueeTestsOwnFramesNotTheTemplateBox()
    {
        Rig rig;
        SlideTheme theme = SlideTheme::sanctuary();
        theme.textTemplate = standardBoxTemplate();
        rig.canvas.setTheme(theme);
        // The template's box covers the middle of the slide; A's own frame does not.
        rig.canvas.mouseDown(Rig::at(400, 250));
        QCOMPARE(rig.canvas.selectedElement(), rig.b); // shown in the box, B on top
        rig.canvas.mouseUp();
        // Away from the shown box's handles.
        rig.canvas.mouseDown(Rig::at(20, 20, ModifierFlag::shift));
        // Shift on the press kept B selected. The move has no Shift, so A replaces B instead of
        // joining it.
        rig.canvas.mouseDragged(Rig::at(60, 60));
        rig.canvas.mouseUp();
        QCOMPARE(rig.canvas.selectedElement(), rig.a);
    }

    // Every action brackets its changes with exactly one begin and one
    // commit, and an action that changes nothing reports neither.
    void callbacksPairUp_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("edits");
        int i = 0;
        // Numbers the rows in the order they are added. That number picks the case in the switch
        // of callbacksPairUp, so a new row needs its case at the same position, and a row put in
        // between shifts all later ones.
        const auto row = [&](const char* name, int edits) { QTest::newRow(name) << i++ << edits; };
        row("press and release", 0);
        row("drag", 1);
        row("drag back to the press point", 0);
        row("handle drag", 1);
        row("marquee", 0);
        row("delete", 1);
        row("delete with nothing selected", 0);
        row("cut", 1);
        row("paste", 1);
        row("paste of bytes that make no box", 0);
        row("duplicate", 1);
        row("add text box", 1);
        row("add shape", 1);
        row("add image", 1);
        row("add without a slide", 0);
        row("nudge key", 1);
        row("escape key", 0);
        row("select all, copy", 0);
        row("inline: escape after typing", 0);
        row("inline: unchanged commit", 0);
        row("inline: changed commit", 1);
        row("inline: empty box", 0);
        row("zoom while editing commits", 1);
        row("double click then another", 1);
    }

    // Runs one action on a slide with A, B and the empty box E, then counts the begins and
    // commits. Some cases also check the slide, so that an edit which is reported but not made, or
    // made but not reported, is caught.
    void callbacksPairUp()
    {
        QFETCH(int, action);
        QFETCH(int, edits);
        Rig rig;
        rig.a->setPlacedByHand(true);
        const TextElementPtr empty = box(QStringLiteral("E"), RVRect3D{1200, 100, 0, 400, 200}, QString());
        // Goes straight into the slide and past the canvas, so it reports no edit that would spoil
        // the counts.
        rig.slide->elements.append(SlideElement(empty));
        const int textsBefore = int(rig.slide->textElements().size());
        switch (action) {
        case 0:
            rig.drag(QPointF(100, 80), QPointF(100, 80));
            break;
        case 1:
            rig.drag(QPointF(100, 80), QPointF(120, 90));
            break;
        case 2:
            rig.canvas.mouseDown(Rig::at(100, 80));
            rig.canvas.mouseDragged(Rig::at(100, 80));
            rig.canvas.mouseUp();
            break;
        case 3:
            rig.canvas.select(rig.a);
            // Takes hold of A's bottom right corner, (500, 300) on the slide and (250, 150) in the
            // view, which is a handle because A alone is selected.
            rig.drag(QPointF(250, 150), QPointF(270, 170));
            break;
        case 4:
            rig.drag(QPointF(5, 5), QPointF(400, 400));
            break;
        case 5:
            rig.canvas.select(rig.a);
            rig.canvas.deleteSelection();
            QCOMPARE(rig.slide->textElements().size(), textsBefore - 1);
            break;
        case 6:
            // The key counts as handled even though there is nothing to delete.
            QVERIFY(rig.canvas.keyDown(key(KeyCode::backspace)));
            break;
        case 7:
            rig.canvas.selectAll();
            // Removing three boxes is still one edit, with a single pair of callbacks.
            rig.canvas.cutSelection();
            QCOMPARE(rig.slide->textElements().size(), 0);
            break;
        case 8:
            SlideEditorCanvas::setClipboard(SongCodec::encode(*rig.a));
            rig.canvas.pasteFromClipboard();
            QCOMPARE(rig.slide->textElements().size(), textsBefore + 1);
            break;
        case 9:
            // These bytes are cut off and can't be decoded. The canvas must find that out before
            // it reports a begin, or the begin would have no commit.
            SlideEditorCanvas::setClipboard(QByteArray("{\"nothing\":"));
            rig.canvas.pasteFromClipboard();
            QCOMPARE(rig.slide->textElements().size(), textsBefore);
            break;
        case 10:
            rig.canvas.selectAll();
            rig.canvas.duplicateSelection();
            QCOMPARE(rig.slide->textElements().size(), 2 * textsBefore);
            break;
        case 11:
            rig.canvas.addTextBox();
            break;
        case 12:
            rig.canvas.addShape();
            break;
        case 13:
            rig.canvas.addImage(QUrl::fromLocalFile(QStringLiteral("/media/사진.png")));
            break;
        case 14:
            // Without a slide each of these calls must return quietly. They share one case, so a
            // single stray begin from any of them fails it.
            rig.canvas.setSlide(nullptr);
            rig.canvas.addTextBox();
            rig.canvas.addShape();
            rig.canvas.addImage(QUrl::fromLocalFile(QStringLiteral("/media/사진.png")));
            rig.canvas.selectAll();
            rig.canvas.duplicateSelection();
            break;
        case 15:
            rig.canvas.select(rig.b);
            QVERIFY(rig.canvas.keyDown(key(KeyCode::up)));
            break;
        case 16:
            rig.canvas.select(rig.b);
            QVERIFY(rig.canvas.keyDown(key(KeyCode::escape)));
            QVERIFY(rig.canvas.selectedIDs().isEmpty());
            break;
        case 17:
            // Selecting and copying change the selection and the clipboard but not the slide, so
            // neither counts as an edit.
            QVERIFY(rig.canvas.keyDown(key(KeyCode::a, ModifierFlag::command, QStringLiteral("a"))));
            QVERIFY(rig.canvas.keyDown(key(KeyCode::c, ModifierFlag::command, QStringLiteral("c"))));
            break;
        case 18:
            rig.canvas.beginInlineEditing(rig.a);
            rig.typed = QStringLiteral("바뀐 가사");
            rig.canvas.cancelInlineEditing();
            QCOMPARE(rig.a->plainText(), QStringLiteral("가사"));
            break;
        case 19:
            rig.canvas.beginInlineEditing(rig.a);
            // The return value tells that an editor was open and has been closed, not that text
            // was written: here it is true with no edit reported.
            QVERIFY(rig.canvas.endInlineEditing(true));
            break;
        case 20:
            rig.canvas.beginInlineEditing(rig.a);
            rig.typed = QStringLiteral("새 가사\n둘째 줄");
            QVERIFY(rig.canvas.endInlineEditing(true));
            QCOMPARE(rig.a->plainText(), QStringLiteral("새 가사\n둘째 줄"));
            // A line break in the typed text stays inside the run and doesn't split it in two.
            QCOMPARE(rig.a->runs.size(), 1);
            break;
        case 21:
            // A double click on a box without text selects it but opens no editor.
            rig.canvas.mouseDown(Rig::at(700, 100, 0, 2)); // E: 600..800, 50..150
            QVERIFY(!rig.canvas.isEditingText());
            QCOMPARE(rig.canvas.selectedElement(), empty);
            break;
        case 22:
            rig.canvas.beginInlineEditing(rig.a);
            rig.typed = QStringLiteral("확대 전에");
            // The editor was laid out for the old scale, so a zoom change ends it, and the typed
            // words are written rather than lost.
            rig.canvas.zoomIn();
            QVERIFY(!rig.canvas.isEditingText());
            QCOMPARE(rig.a->plainText(), QStringLiteral("확대 전에"));
            break;
        case 23:
            rig.canvas.mouseDown(Rig::at(100, 80, 0, 2));
            QVERIFY(rig.canvas.isEditingText());
            rig.typed = QStringLiteral("첫 상자");
            // The press on B commits A's text before the editor opens for B. B's edit is still
            // open at the end and has reported nothing, so the count is one.
            rig.canvas.mouseDown(Rig::at(600, 350, 0, 2));
            QCOMPARE(rig.canvas.inlineEditingID(), std::optional<QString>(QStringLiteral("B")));
            QCOMPARE(rig.a->plainText(), QStringLiteral("첫 상자"));
            break;
        }
        QCOMPARE(rig.count("begin"), edits);
        QCOMPARE(rig.count("commit"), edits);
        // A begin always comes before its commit.
        QVERIFY(rig.log.indexOf("commit") >= rig.log.indexOf("begin"));
    }

    void theClipboardIsSharedByCanvasesAndNeverTheDesktops()
    {
        QClipboard* desktop = QGuiApplication::clipboard();
        desktop->setText(QStringLiteral("사용자의 글"));
        Rig first;
        Rig second;
        // Gives the second slide an id of its own, so the paste goes to what is plainly another
        // slide.
        second.slide->uuid = QStringLiteral("S2");
        first.canvas.selectAll(); // A and B: the first in slide order is copied
        first.canvas.copySelection();
        second.canvas.pasteFromClipboard();
        second.canvas.pasteFromClipboard();
        const QList<TextElementPtr> texts = second.slide->textElements();
        QCOMPARE(texts.size(), 4);
        // Each paste lies 24 right of and below the copied frame, 100 + 24 = 124. The offset is
        // taken from the copy and doesn't grow, so both pastes land on the same spot.
        QCOMPARE(frameOf(*texts[2]), QStringLiteral("124,124,400,200"));
        QCOMPARE(frameOf(*texts[3]), QStringLiteral("124,124,400,200"));
        // A pasted box needs a fresh id each time, because the selection goes by id and two boxes
        // with the same one would be selected together.
        QVERIFY(texts[2]->uuid != QStringLiteral("A") && texts[2]->uuid != texts[3]->uuid);
        QCOMPARE(second.canvas.selectedElement(), texts[3]);
        QCOMPARE(desktop->text(), QStringLiteral("사용자의 글"));
    }

    // One zoom step is a factor of 1.25, and back out 1 / 1.25 = 0.8. An arrow moves the box by 1
    // document point, with Shift by 10, and Ctrl leaves the step at 1. Keys the canvas has no use
    // for must come back as not handled.
    void keys_data()
    {
        QTest::addColumn<KeyPress>("press");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("frameB");
        QTest::addColumn<QString>("selected");
        const QString still = QStringLiteral("1000,600,400,200");
        const quint64 ctrl = ModifierFlag::command;
        QTest::newRow("Ctrl+=") << key(24, ctrl, "=") << true << 1.25 << still << "B";
        QTest::newRow("Ctrl+Shift+= types +") << key(69, ctrl, "+") << true << 1.25 << still << "B";
        QTest::newRow("Ctrl+-") << key(27, ctrl, "-") << true << 0.8 << still << "B";
        QTest::newRow("Ctrl+A") << key(KeyCode::a, ctrl, "a") << true << 1.0 << still << "A,B";
        QTest::newRow("Ctrl+D") << key(2, ctrl, "d") << true << 1.0 << still << "copy";
        QTest::newRow("Right") << key(KeyCode::right) << true << 1.0 << "1001,600,400,200"
                               << "B";
        QTest::newRow("Shift+Right") << key(KeyCode::right, ModifierFlag::shift) << true << 1.0 << "1010,600,400,200"
                                     << "B";
        QTest::newRow("Ctrl+Left nudges") << key(KeyCode::left, ctrl) << true << 1.0 << "999,600,400,200"
                                          << "B";
        QTest::newRow("Up") << key(KeyCode::up) << true << 1.0 << "1000,599,400,200"
                            << "B";
        QTest::newRow("Down") << key(KeyCode::down, ModifierFlag::shift) << true << 1.0 << "1000,610,400,200"
                              << "B";
        QTest::newRow("Escape") << key(KeyCode::escape) << true << 1.0 << still << "";
        QTest::newRow("forward delete") << key(KeyCode::forwardDelete) << true << 1.0 << "gone"
                                        << "";
        QTest::newRow("another key") << key(KeyCode::space) << false << 1.0 << still << "B";
        QTest::newRow("Ctrl with another letter") << key(KeyCode::k, ctrl, "k") << false << 1.0 << still << "B";
    }

    // A duplicate gets an id the table can't know, so any box other than A and B is listed as
    // "copy". Once B has left the slide its frame is reported as "gone".
    void keys()
    {
        QFETCH(KeyPress, press);
        QFETCH(bool, handled);
        QFETCH(double, zoom);
        QFETCH(QString, frameB);
        QFETCH(QString, selected);
        Rig rig;
        rig.canvas.select(rig.b);
        QCOMPARE(rig.canvas.keyDown(press), handled);
        QCOMPARE(rig.canvas.zoom(), zoom);
        const bool onSlide = rig.slide->textElements().contains(rig.b);
        QCOMPARE(onSlide ? frameOf(*rig.b) : QStringLiteral("gone"), frameB);
        QStringList ids;
        for (const TextElementPtr& element : rig.canvas.selectedElements())
            ids << (element == rig.a || element == rig.b ? element->uuid : QStringLiteral("copy"));
        QCOMPARE(ids.join(u','), selected);
    }

    // With no box or with two there is no single text to edit, so the key is turned down and no
    // editor opens.
    void returnEditsOnlyOneSelectedBox()
    {
        Rig rig;
        QVERIFY(!rig.canvas.keyDown(key(KeyCode::returnKey)));
        rig.canvas.selectAll();
        QVERIFY(!rig.canvas.keyDown(key(KeyCode::returnKey)));
        QVERIFY(!rig.canvas.isEditingText());
        rig.canvas.select(rig.a);
        QVERIFY(rig.canvas.keyDown(key(KeyCode::returnKey)));
        QCOMPARE(rig.canvas.inlineEditingID(), std::optional<QString>(QStringLiteral("A")));
    }

    // Wheel movement adds to the pan once the canvas is zoomed in, and with Ctrl it changes the
    // zoom instead, here from 2 to 3. A pinch of 0.5 multiplies by 1.5, giving 4.5. The last key
    // press brings back both zoom 1 and a zero pan.
    void zoomToFitResetsThePan()
    {
        Rig rig;
        QVERIFY(!rig.canvas.scrollWheel(QPointF(0, 30), 0)); // zoom 1: the view's own
        QCOMPARE(rig.canvas.scrollOffset(), QPointF());
        rig.canvas.setZoom(2);
        QVERIFY(rig.canvas.scrollWheel(QPointF(-15, 30), 0));
        QCOMPARE(rig.canvas.scrollOffset(), QPointF(-15, 30));
        QVERIFY(rig.canvas.scrollWheel(QPointF(0, 50), ModifierFlag::command));
        QCOMPARE(rig.canvas.zoom(), 3.0);
        rig.canvas.magnify(0.5);
        QCOMPARE(rig.canvas.zoom(), 4.5);
        QVERIFY(rig.canvas.keyDown(key(29, ModifierFlag::command, "0")));
        QCOMPARE(rig.canvas.zoom(), 1.0);
        QCOMPARE(rig.canvas.scrollOffset(), QPointF());
    }

    // Zoom stays between 0.25 and 8. An editor closes only when the clamped value really differs:
    // at 8 neither another step in nor setting 8 again touches it, while 0.1 becomes 0.25 and ends
    // the edit.
    void zoomAtItsLimitKeepsTheEditorOpen()
    {
        Rig rig;
        rig.canvas.setZoom(8);
        rig.canvas.beginInlineEditing(rig.a);
        rig.canvas.zoomIn();
        rig.canvas.setZoom(8);
        QVERIFY(rig.canvas.isEditingText());
        rig.canvas.setZoom(0.1);
        QCOMPARE(rig.canvas.zoom(), 0.25);
        QVERIFY(!rig.canvas.isEditingText());
    }

    void nudgePlacesATemplateBoxByHand()
    {
        Rig rig;
        SlideTheme theme = SlideTheme::sanctuary();
        theme.textTemplate = standardBoxTemplate();
        rig.canvas.setTheme(theme);
        rig.canvas.select(rig.a);
        QVERIFY(rig.canvas.keyDown(key(KeyCode::right, ModifierFlag::shift)));
        // The nudge starts from the frame the template shows, 96 + 10 = 106, and writes that whole
        // frame into the box in place of its own 100,100,400,200. Its z is kept.
        QCOMPARE(frameOf(*rig.a), QStringLiteral("106,86,1728,908"));
        QCOMPARE(rig.a->frame.z, 3.0);
        QVERIFY(rig.a->isPlacedByHand());
    }

    void theSameSlideKeepsTheSelectionAnotherEmptiesIt()
    {
        Rig rig;
        rig.canvas.select(rig.a);
        rig.log.clear();
        const int redraws = rig.redraws;
        // Encoding and decoding gives a new object with the same id. The selection is held by id,
        // so it carries over, and the canvas must take the new object without a redraw.
        const SlidePtr sameID = SongCodec::decodeSlide(SongCodec::encode(*rig.slide));
        rig.canvas.setSlide(sameID);
        QCOMPARE(rig.canvas.slide(), sameID);
        QCOMPARE(rig.canvas.selectedIDs(), QSet<QString>{"A"});
        QCOMPARE(rig.redraws, redraws);
        // Setting the values the canvas already has must not cause a redraw.
        rig.canvas.setDocumentSize(QSizeF(1920, 1080));
        rig.canvas.setShowsGrid(false);
        rig.canvas.setTheme(SlideTheme::sanctuary());
        QCOMPARE(rig.redraws, redraws);
        rig.canvas.setSlide(slideWith({}, RVColor::black, std::nullopt, QStringLiteral("other")));
        QVERIFY(rig.canvas.selectedIDs().isEmpty());
        // The selection emptied by a change of slide is not reported through onSelectionChanged.
        QVERIFY(rig.log.isEmpty());
        QCOMPARE(rig.redraws, redraws + 1);
    }

    // Words typed into a box are written into it before the canvas moves to
    // another slide, never dropped.
    void anOpenEditIsCommittedWhenItsSlideGoesAway()
    {
        Rig rig;
        rig.canvas.beginInlineEditing(rig.a);
        rig.typed = QStringLiteral("고친 가사");
        rig.canvas.setSlide(slideWith({}, RVColor::black, std::nullopt, QStringLiteral("next")));
        QVERIFY(!rig.canvas.isEditingText());
        QVERIFY(!rig.editor);
        // The words go into A, which belongs to the slide being left, so the commit has to happen
        // before the canvas lets go of that slide.
        QCOMPARE(rig.a->plainText(), QStringLiteral("고친 가사"));
        QCOMPARE(rig.log, (QStringList{"begin", "commit"}));
    }

    void inlineEditorSetup_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<double>("fontPixels");
        QTest::addColumn<double>("inset");
        // 1920 by 1080 in 960 by 540: scale 0.5 at zoom 1, 0.125 at 0.25.
        QTest::newRow("middle at scale 0.5") << 1.0 << int(VerticalAlignment::middle) << 30.0 << -1.0;
        QTest::newRow("top gets no inset") << 1.0 << int(VerticalAlignment::top) << 30.0 << 0.0;
        QTest::newRow("font floor of 6") << 0.25 << int(VerticalAlignment::top) << 7.5 << 0.0;
    }

    // The factor 96 / 72 turns the font's points into pixels: 60 * 0.5 = 30 at zoom 1, and 60 *
    // 0.125 = 7.5 at zoom 0.25. An expected inset of -1 is a mark for the middle row, where the
    // exact value depends on the font's line height and a range is checked instead.
    void inlineEditorSetup()
    {
        QFETCH(double, zoom);
        QFETCH(int, alignment);
        QFETCH(double, fontPixels);
        QFETCH(double, inset);
        Rig rig;
        rig.a->verticalAlignment = VerticalAlignment(alignment);
        rig.a->useAllCaps = true;
        rig.a->setPlainText(QStringLiteral("abc 가사"));
        rig.canvas.setZoom(zoom);
        rig.canvas.beginInlineEditing(rig.a);
        QVERIFY(rig.editor);
        const double scale = rig.canvas.slideTransform().scale;
        QCOMPARE(rig.editor->text, QStringLiteral("abc 가사")); // as stored, not in capitals
        QCOMPARE(rig.editor->frame, rig.canvas.viewRect(QRectF(100, 100, 400, 200)));
        QCOMPARE(rig.editor->font.pointSizeF() * 96 / 72, fontPixels);
        if (inset < 0) {
            // Middle: half the slack of the 200-point box, in view points.
            QVERIFY(rig.editor->topInset > 0 && rig.editor->topInset < 100 * scale);
        } else {
            QCOMPARE(rig.editor->topInset, inset);
        }
    }

    void theEditorFontNeverFallsBelowSixPoints()
    {
        Rig rig;
        // The width gives 96 / 1920 = 0.05, and 60 * 0.05 = 3 is then raised to the floor of 6.
        rig.canvas.setViewSize(QSizeF(96, 54)); // scale 0.05: 60 points would be 3
        rig.canvas.beginInlineEditing(rig.a);
        QVERIFY(rig.editor);
        QCOMPARE(rig.editor->font.pointSizeF() * 96 / 72, 6.0);
    }

    void aCommitAfterTheBoxWasRemovedWritesNothing()
    {
        Rig rig;
        rig.canvas.beginInlineEditing(rig.a);
        rig.typed = QStringLiteral("없는 상자");
        // Takes the box off the slide behind the canvas's back while its editor is open. The first
        // end still closes the editor and returns true, and the second finds none open and returns
        // false.
        rig.slide->remove(rig.a);
        QVERIFY(rig.canvas.endInlineEditing(true));
        QVERIFY(!rig.canvas.endInlineEditing(true));
        QCOMPARE(rig.count("begin") + rig.count("commit"), 0);
    }

    // The checkerboard's 10-point squares start at the slide's corner at any
    // zoom and pan; the grid's lines and the centre cross are brighter.
    void paintsCheckerboardAlignedToTheSlide_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("pan");
        QTest::newRow("zoom 1") << 1.0 << QPointF();
        QTest::newRow("zoom 0.25") << 0.25 << QPointF();
        QTest::newRow("zoom 3, panned") << 3.0 << QPointF(-37, -21);
    }

    void paintsCheckerboardAlignedToTheSlide()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, pan);
        Rig rig;
        // With no slide set there is no element to cover the squares that are sampled.
        rig.canvas.setSlide(nullptr);
        rig.canvas.setViewSize(QSizeF(700, 450));
        rig.canvas.setZoom(zoom);
        rig.canvas.scrollWheel(pan, 0);
        QImage image(700, 450, QImage::Format_RGB32);
        QPainter painter(&image);
        rig.canvas.paint(painter);
        painter.end();
        const QPointF corner = rig.canvas.slideRect().topLeft();
        // Takes an offset from the slide's corner in view points and gives the red channel there,
        // or -1 when the point falls outside the image or the slide, so the loop can pass over it.
        const auto level = [&](double dx, double dy) {
            const QPoint p = (corner + QPointF(dx, dy)).toPoint();
            if (!image.rect().contains(p) || !rig.canvas.slideRect().contains(p))
                return -1;
            return qRed(image.pixel(p));
        };
        const int light = qRound(SlideEditorPainter::checkerLight * 255);
        const int dark = qRound(SlideEditorPainter::checkerDark * 255);
        for (const QPointF& offset : {QPointF(45, 45), QPointF(125, 65), QPointF(125, 125)}) {
            if (level(offset.x(), offset.y()) < 0)
                continue;
            // Squares alternate with the sum of their column and row: (125, 65) is column 12, row
            // 6, and 18 is even, so it is light. Samples end in 5 to sit mid-square, and the next
            // one, 10 further right, must be the other shade.
            const bool lightSquare = (int(offset.x()) / 10 + int(offset.y()) / 10) % 2 == 0;
            QVERIFY(std::abs(level(offset.x(), offset.y()) - (lightSquare ? light : dark)) <= 2);
            QVERIFY(std::abs(level(offset.x() + 10, offset.y()) - (lightSquare ? dark : light)) <= 2);
        }
    }

    void paintsGridTextAndHandles()
    {
        Rig rig;
        rig.a->setPlainText(QStringLiteral("가나다"));
        // Large red text is easy to tell from the grey background and the white handles.
        rig.a->setPointSize(120);
        rig.a->setTextColor(RVColor{1, 0, 0, 1});
        rig.canvas.setShowsGrid(true);
        rig.canvas.select(rig.b);
        QImage image(960, 540, QImage::Format_RGB32);
        QPainter painter(&image);
        rig.canvas.paint(painter);
        painter.end();
        // Red ink only inside A's box (50, 50, 200, 100 in the view).
        const QRect ink = pixelBounds(image, [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; });
        QVERIFY(!ink.isEmpty());
        QVERIFY2(
            QRect(50, 50, 201, 101).contains(ink),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        // Grid lines every 120 document points (60 view points) and the centre cross.
        const int checker = qRed(image.pixel(65, 305));
        QVERIFY(qRed(image.pixel(60, 305)) > checker + 20);
        QVERIFY(qRed(image.pixel(480, 305)) > qRed(image.pixel(60, 305)));
        QVERIFY(qRed(image.pixel(485, 270)) > checker + 40);
        // B's handles: white squares at its corners (500, 300) and (700, 400).
        for (const QPoint& handle : {QPoint(500, 300), QPoint(700, 400), QPoint(600, 300)})
            QCOMPARE(image.pixel(handle + QPoint(1, 1)), qRgb(255, 255, 255));
    }

    // During a drag the boxes that stay put come from a picture made once;
    // the canvas must look the same as when every box is laid out anew.
    void aDragPaintsWhatARestingCanvasPaints()
    {
        Rig rig;
        rig.a->setTextColor(RVColor{1, 0, 0, 1});
        rig.b->setTextColor(RVColor{0, 1, 0, 1});
        rig.b->setDrawsShadow(true);
        const auto paint = [&] {
            // A new QImage has undefined contents, so the comparison further down relies on the
            // canvas painting over every pixel.
            QImage image(960, 540, QImage::Format_RGB32);
            QPainter painter(&image);
            rig.canvas.paint(painter);
            return image;
        };
        rig.canvas.mouseDown(Rig::at(100, 80));
        rig.canvas.mouseDragged(Rig::at(130, 95));
        paint(); // the first move makes the picture
        // Moves again after the picture exists, so the next paint shows A at its new place over
        // the stored picture of the rest.
        rig.canvas.mouseDragged(Rig::at(140, 105));
        QVERIFY(rig.canvas.isDragging());
        const QImage dragging = paint();
        rig.canvas.mouseUp();
        // Leaves A selected as it was during the drag, so both images show the same handles.
        rig.canvas.select(nullptr);
        rig.canvas.select(rig.a);
        const QImage resting = paint();
        int differing = 0;
        for (int y = 0; y < resting.height(); ++y)
            for (int x = 0; x < resting.width(); ++x) {
                const QRgb p = dragging.pixel(x, y);
                const QRgb q = resting.pixel(x, y);
                // Small differences are allowed for, since blending through a stored picture may
                // round differently. Of the 518,400 pixels fewer than 50 may be off by more than
                // 12 in a channel.
                if (std::abs(qRed(p) - qRed(q)) > 12 || std::abs(qGreen(p) - qGreen(q)) > 12 ||
                    std::abs(qBlue(p) - qBlue(q)) > 12)
                    ++differing;
            }
        QVERIFY2(differing < 50, qPrintable(QString::number(differing)));
        // Both boxes' ink is there.
        QVERIFY(!pixelBounds(dragging, [](QRgb p) { return qGreen(p) > 180 && qRed(p) < 80; }).isEmpty());
        // Two images that both lacked a box would match as well, so the ink of A and B is looked
        // for separately.
        QVERIFY(!pixelBounds(dragging, [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 80; }).isEmpty());
    }
};

// The moc output is included after this line because the Q_OBJECT class has no header of its own.
QTEST_MAIN(TestSlideEditorCanvas)
#include "tst_SlideEditorCanvas.moc"
