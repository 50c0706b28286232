/*
 * Lets the operator edit a slide in a Qt widget by handing each input event to a canvas object and
 * painting what that object holds. The input handlers reach it through canvas(), which first gives
 * it the widget's size, and it answers through callbacks that makeCanvas() ties to this widget.
 * onEditWillBegin and onEditCommitted bracket a gesture; editThrough() uses the pair to keep a
 * snapshot and turn the finished gesture into one song edit. setRevision() ends typing before it
 * swaps the canvas, since the words belong to the old one.
 */
#include "SlideEditorCanvasView.h"

#include "InlineTextEditor.h"

#include <ServiceKit/Keys/KeyPress.h>

#include <LiveKit/LiveController.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SongCodec.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

namespace vesperon {

namespace {

quint64 flagsOf(Qt::KeyboardModifiers modifiers)
{
    return KeyPress::modifierFlagsFor(modifiers, 0);
}

// A wheel without pixel deltas turns by angles: an eighth of a degree per
// unit, 15 degrees a notch; a notch counts as 10 points, as a trackpad's
// scroll of one line would.
QPointF wheelDelta(const QWheelEvent& event)
{
    if (!event.pixelDelta().isNull())
        return QPointF(event.pixelDelta());
    return QPointF(event.angleDelta()) / 12.0;
}

} // namespace

SlideEditorCanvasView::SlideEditorCanvasView(QWidget* parent)
    : QWidget(parent)
    , m_clicks(QGuiApplication::styleHints()->mouseDoubleClickInterval(),
               QGuiApplication::styleHints()->mouseDoubleClickDistance())
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMouseTracking(false);
    makeCanvas();
}

SlideEditorCanvasView::~SlideEditorCanvasView()
{
    // Words being typed are kept when the editor goes away.
    m_canvas->endInlineEditing(true);
}

// Assigns onEditWillBegin and onEditCommitted, so a host that uses this must not set the two
// itself.
void SlideEditorCanvasView::editThrough(LiveController& live, std::function<std::optional<int>()> editingSlideIndex)
{
    // Held weakly, because the callbacks live as long as the view and may run after the controller
    // is gone; the commit then returns without asking for an edit.
    QPointer<LiveController> controller(&live);
    onEditWillBegin = [this] {
        const SlidePtr slide = m_canvas->slide();
        m_editStart = slide ? slide->snapshot() : nullptr;
    };
    onEditCommitted = [this, controller, editingSlideIndex = std::move(editingSlideIndex)] {
        const SlidePtr start = std::exchange(m_editStart, nullptr);
        const SlidePtr slide = m_canvas->slide();
        if (!controller || !slide || !start)
            return;
        // The canvas changes the slide as the gesture goes, for the operator
        // to see; the edit is asked for at its end, from the slide as it was
        // at the start, so that the undo step holds that state and a gesture
        // that put everything back is no edit at all.
        const bool copied = start != slide;
        const QList<SlideElement> changed = slide->elements;
        if (copied)
            slide->elements = start->elements;
        bool ran = false;
        const bool edited = controller->requestSongEdit(
            [&](Song&) {
                // Reached with the starting elements in place; the changed ones go in only now. A
                // box dragged away and back compares equal and gives false. When the snapshot is
                // the slide object itself there is nothing to compare, and the edit counts as
                // made.
                ran = true;
                slide->elements = changed;
                return !copied || !SongCodec::sameContent(*start, *slide);
            },
            LiveController::SaveTiming::now);
        // The request ended without running the function, so the slide still has its starting
        // elements; the gesture's result is put back rather than lost from the canvas.
        if (!ran)
            slide->elements = changed;
        if (edited)
            controller->noteSlideContentChanged(editingSlideIndex ? editingSlideIndex() : std::nullopt);
    };
}

void SlideEditorCanvasView::makeCanvas()
{
    // Built beside the old canvas, whose slide and view options are copied first; on the
    // constructor's call there is none to copy from.
    auto canvas = std::make_unique<SlideEditorCanvas>();
    if (m_canvas) {
        canvas->setSlide(m_canvas->slide());
        canvas->setDocumentSize(m_canvas->documentSize());
        canvas->setTheme(m_canvas->theme());
        canvas->setShowsGrid(m_canvas->showsGrid());
        canvas->setShowsRulers(m_canvas->showsRulers());
    }
    canvas->setViewSize(QSizeF(size()));
    // The callbacks look up the host's functions when they fire, so the host may assign them at
    // any time and they hold for later canvases too.
    canvas->onEditWillBegin = [this] {
        if (onEditWillBegin)
            onEditWillBegin();
    };
    canvas->onEditCommitted = [this] {
        if (onEditCommitted)
            onEditCommitted();
    };
    canvas->onSelectionChanged = [this](const TextElementPtr& element) {
        if (onSelectionChanged)
            onSelectionChanged(element);
    };
    canvas->onRedraw = [this] { update(); };
    canvas->onInlineEditorOpen = [this](const SlideEditorCanvas::InlineEditorSetup& setup) { openEditor(setup); };
    canvas->onInlineEditorClose = [this] { closeEditor(); };
    canvas->inlineEditorText = [this] { return m_editor ? m_editor->toPlainText() : QString(); };
    // Destroys the old canvas, so references got from canvas() earlier are dead. The new one saw
    // no press, hence a drag under way is dropped and the next click counts from one.
    m_canvas = std::move(canvas);
    m_pressed = false;
    m_clicks.reset();
}

SlideEditorCanvas& SlideEditorCanvasView::canvas() const
{
    m_canvas->setViewSize(QSizeF(size()));
    return *m_canvas;
}

void SlideEditorCanvasView::setRevision(int revision)
{
    if (revision == m_revision)
        return;
    m_revision = revision;
    m_canvas->endInlineEditing(true);
    makeCanvas();
    update();
    if (onReady)
        onReady(*m_canvas);
}

void SlideEditorCanvasView::openEditor(const SlideEditorCanvas::InlineEditorSetup& setup)
{
    closeEditor();
    auto* editor = new InlineTextEditor(this);
    // Rounds outwards to whole pixels: a frame from 10.4 to 30.6 becomes 10 to 31, so no part of
    // it is cut off.
    editor->setGeometry(setup.frame.toAlignedRect());
    editor->setFont(setup.font);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, setup.textColor);
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
    editor->setAlignment(setup.alignment);
    editor->setPlainText(setup.text);
    editor->setTopInset(int(std::lround(setup.topInset)));
    editor->selectAll();
    editor->onCommit = [this] { m_canvas->endInlineEditing(true); };
    editor->onCancel = [this] { m_canvas->cancelInlineEditing(); };
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    m_editor = editor;
}

void SlideEditorCanvasView::closeEditor()
{
    if (!m_editor)
        return;
    InlineTextEditor* editor = m_editor;
    // Cleared before hiding, so that a call coming back here while the editor loses focus finds
    // nothing to close. The focus is read before hide() takes it away.
    m_editor = nullptr;
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    // The editor may be closing from inside its own key handler.
    editor->deleteLater();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void SlideEditorCanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    canvas().paint(painter);
}

void SlideEditorCanvasView::resizeEvent(QResizeEvent* event)
{
    m_canvas->setViewSize(QSizeF(size()));
    QWidget::resizeEvent(event);
}

void SlideEditorCanvasView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressed = true;
    // Qt delivers the second press of a double click as a double-click event, whose default
    // handler calls this one, so the counter sees that press too.
    const int count = m_clicks.press(event->position(), event->timestamp());
    canvas().mouseDown({event->position(), flagsOf(event->modifiers()), count});
}

void SlideEditorCanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !event->buttons().testFlag(Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    canvas().mouseDragged({event->position(), flagsOf(event->modifiers()), 1});
}

void SlideEditorCanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    canvas().mouseUp();
}

void SlideEditorCanvasView::wheelEvent(QWheelEvent* event)
{
    if (canvas().scrollWheel(wheelDelta(*event), flagsOf(event->modifiers())))
        event->accept();
    else
        event->ignore();
}

void SlideEditorCanvasView::keyPressEvent(QKeyEvent* event)
{
    const std::optional<KeyPress> key = KeyPress::from(*event);
    if (key && canvas().keyDown(*key)) {
        event->accept();
        return;
    }
    // The base class ignores the key, so it travels up to the parents; that is how an unused
    // Escape gets to the sheet.
    QWidget::keyPressEvent(event);
}

bool SlideEditorCanvasView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            canvas().magnify(gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace vesperon

#include "moc_SlideEditorCanvasView.cpp"
