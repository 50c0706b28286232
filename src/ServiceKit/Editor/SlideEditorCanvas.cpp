/*
 * Turns pointer, wheel, key and command input into changes of the slide's elements, and reports
 * them through optional callbacks. A press chooses between a handle drag, a box drag and a marquee
 * by filling the gesture members, which mouseDragged reads and mouseUp clears. Model changes run
 * between beginEdit and commitEdit, with the begin callback ahead of the first write. The
 * selection is a set of uuids looked up in the current slide on demand, so it survives the slide
 * object being replaced by another with the same uuid.
 */
#include "SlideEditorCanvas.h"

#include "SlideEditorPainter.h"

#include <ServiceKit/Keys/KeyBinding.h>

#include <Platform/Core/Error.h>
#include <RenderKit/Slides/SlideRenderer.h>
#include <RenderKit/Slides/TextFormats.h>
#include <SongKit/Model/SongCodec.h>

#include <cmath>

namespace vesperon {

namespace {

// The function-local static gives all canvases of the process one clipboard, so a box copied in
// one can be pasted in another.
std::optional<QByteArray>& sharedClipboard()
{
    static std::optional<QByteArray> data;
    return data;
}

bool has(quint64 flags, quint64 flag)
{
    return (flags & flag) != 0;
}

// No slide gives no uuid, so two null slides compare equal in setSlide while null and a real slide
// differ.
std::optional<QString> uuidOf(const SlidePtr& slide)
{
    return slide ? std::optional<QString>(slide->uuid) : std::nullopt;
}

// Sends the begin callback once, just before the first real change of an action.
class EditBracket {
public:
    explicit EditBracket(const std::function<void()>& begin) : m_begin(begin) {}
    void change()
    {
        if (m_began)
            return;
        m_began = true;
        if (m_begin)
            m_begin();
    }
    bool began() const { return m_began; }

private:
    // Held by reference, so the bracket must not outlive the callback. It opens an edit but does
    // not close it: the caller commits when began() is true.
    const std::function<void()>& m_begin;
    bool m_began = false;
};

} // namespace

SlideEditorCanvas::SlideEditorCanvas() : m_theme(SlideTheme::sanctuary()) {}

SlideEditorCanvas::~SlideEditorCanvas() = default;

const std::optional<QByteArray>& SlideEditorCanvas::clipboard()
{
    return sharedClipboard();
}

void SlideEditorCanvas::setClipboard(const std::optional<QByteArray>& data)
{
    sharedClipboard() = data;
}

void SlideEditorCanvas::redraw() const
{
    if (onRedraw)
        onRedraw();
}

void SlideEditorCanvas::beginEdit()
{
    if (onEditWillBegin)
        onEditWillBegin();
}

void SlideEditorCanvas::commitEdit()
{
    if (onEditCommitted)
        onEditCommitted();
}

// MARK: properties

void SlideEditorCanvas::setSlide(const SlidePtr& slide)
{
    if (uuidOf(slide) == uuidOf(m_slide)) {
        // The host may hand the slide of a song read again: same slide, new object.
        m_slide = slide;
        return;
    }
    // Typed words belong to the slide they were typed on; they are written
    // there before the canvas moves on.
    endInlineEditing(true);
    m_slide = slide;
    m_selectedIDs.clear();
    resetGestureState();
    redraw();
}

void SlideEditorCanvas::setDocumentSize(const QSizeF& size)
{
    if (size == m_documentSize)
        return;
    m_documentSize = size;
    redraw();
}

void SlideEditorCanvas::setTheme(const SlideTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    redraw();
}

void SlideEditorCanvas::setBackgroundImage(const std::optional<QImage>& image)
{
    // Comparing cache keys avoids comparing pixels. Copies that share their data count as the same
    // image; one loaded again counts as new, even with equal pixels.
    const bool same = image.has_value() == m_backgroundImage.has_value() &&
                      (!image || image->cacheKey() == m_backgroundImage->cacheKey());
    if (same)
        return;
    m_backgroundImage = image;
    redraw();
}

void SlideEditorCanvas::setZoom(double zoom)
{
    const double clamped = EditorGeometry::clampZoom(zoom, m_zoom);
    // A request beyond the limits ends here once the limit is reached: at zoom 8, asking for 9
    // clamps to 8 again, and an open inline editor stays open.
    if (clamped == m_zoom)
        return;
    m_zoom = clamped;
    // The inline editor's frame and font size were worked out for the old scale, so it is closed
    // with its text kept.
    endInlineEditing(true);
    redraw();
}

void SlideEditorCanvas::setShowsGrid(bool shows)
{
    if (shows == m_showsGrid)
        return;
    m_showsGrid = shows;
    redraw();
}

void SlideEditorCanvas::setShowsRulers(bool shows)
{
    if (shows == m_showsRulers)
        return;
    m_showsRulers = shows;
    redraw();
}

void SlideEditorCanvas::setViewSize(const QSizeF& size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    redraw();
}

// MARK: selection and geometry

QList<TextElementPtr> SlideEditorCanvas::selectedElements() const
{
    QList<TextElementPtr> selected;
    if (!m_slide)
        return selected;
    // The result follows the slide's element order, not the order of selecting, and ids that match
    // no text element of the slide are passed over.
    for (const TextElementPtr& element : m_slide->textElements())
        if (m_selectedIDs.contains(element->uuid))
            selected.append(element);
    return selected;
}

// Several selected boxes count as no single element. Handles, the Return key and reportSelection
// rely on this null result.
TextElementPtr SlideEditorCanvas::selectedElement() const
{
    if (m_selectedIDs.size() != 1)
        return nullptr;
    return textElement(*m_selectedIDs.begin());
}

TextElementPtr SlideEditorCanvas::textElement(const QString& id) const
{
    if (!m_slide)
        return nullptr;
    for (const TextElementPtr& element : m_slide->textElements())
        if (element->uuid == id)
            return element;
    return nullptr;
}

SlideTransform SlideEditorCanvas::slideTransform() const
{
    return EditorGeometry::slideTransform(m_viewSize, m_zoom, m_documentSize);
}

QRectF SlideEditorCanvas::viewRect(const QRectF& documentRect) const
{
    return EditorGeometry::viewRect(slideTransform(), m_scrollOffset, documentRect);
}

QRectF SlideEditorCanvas::slideRect() const
{
    return viewRect(QRectF(QPointF(0, 0), m_documentSize));
}

QRectF SlideEditorCanvas::displayFrame(const TextElement& element) const
{
    return EditorGeometry::displayFrame(element, m_theme, m_documentSize);
}

// QRectF has no depth, so z is carried over from the stored frame; otherwise moving a box would
// reset it to 0.
RVRect3D SlideEditorCanvas::displayedFrameWithZ(const TextElement& element) const
{
    const QRectF shown = displayFrame(element);
    return RVRect3D{shown.x(), shown.y(), element.frame.z, shown.width(), shown.height()};
}

TextElementPtr SlideEditorCanvas::elementAt(const QPointF& point) const
{
    if (!m_slide)
        return nullptr;
    const QList<TextElementPtr> elements = m_slide->textElements();
    // Walked backwards so that where boxes overlap, the one latest in the slide's list takes the
    // press.
    for (auto it = elements.crbegin(); it != elements.crend(); ++it)
        if (viewRect(displayFrame(**it)).contains(point))
            return *it;
    return nullptr;
}

void SlideEditorCanvas::reportSelection() const
{
    if (onSelectionChanged)
        onSelectionChanged(selectedElement());
}

void SlideEditorCanvas::setSelection(const QSet<QString>& ids)
{
    m_selectedIDs = ids;
    reportSelection();
}

void SlideEditorCanvas::clearSelection()
{
    m_selectedIDs.clear();
    if (onSelectionChanged)
        onSelectionChanged(nullptr);
}

void SlideEditorCanvas::select(const TextElementPtr& element)
{
    m_selectedIDs.clear();
    if (element)
        m_selectedIDs.insert(element->uuid);
    if (onSelectionChanged)
        onSelectionChanged(element);
}

void SlideEditorCanvas::toggleSelection(const TextElementPtr& element)
{
    if (!element)
        return;
    // remove() tells whether the id was present, so a selected box leaves the set and any other
    // joins it.
    if (!m_selectedIDs.remove(element->uuid))
        m_selectedIDs.insert(element->uuid);
    reportSelection();
}

// MARK: pointer gestures

void SlideEditorCanvas::resetGestureState()
{
    m_marqueeStart.reset();
    m_marqueeRect.reset();
    m_groupStartFrames.clear();
    m_dragOrigin.reset();
    m_dragStartFrame.reset();
    m_activeHandle.reset();
    m_guides.clear();
    m_textLayer.clear();
}

// Records the frames at the press. Each drag event adds the whole distance from the press to
// these, not to the previous result, so snapping and rounding do not build up. The selection must
// be settled before the call, because the group frames are taken from it.
void SlideEditorCanvas::beginDrag(const TextElementPtr& element, std::optional<Handle> handle, const QPointF& point)
{
    m_groupStartFrames.clear();
    for (const TextElementPtr& selected : selectedElements())
        m_groupStartFrames.insert(selected->uuid, displayedFrameWithZ(*selected));
    m_dragOrigin = point;
    m_dragStartFrame = displayedFrameWithZ(*element);
    m_activeHandle = handle;
    // No edit has been announced yet; mouseDragged does so at the first event that really moves
    // something.
    m_gestureBegan = false;
}

void SlideEditorCanvas::mouseDown(const Pointer& event)
{
    const QPointF p = event.point;
    // Handles are tested before boxes because their squares reach 8 view points outside the frame,
    // where another box may lie. This needs a single selection, as a group has no handles here.
    if (const TextElementPtr single = selectedElement()) {
        if (const std::optional<Handle> handle = EditorGeometry::handleAt(viewRect(displayFrame(*single)), p)) {
            beginDrag(single, handle, p);
            return;
        }
    }
    // A double click on empty canvas falls through and is treated like a plain press.
    if (event.clickCount == 2) {
        if (const TextElementPtr element = elementAt(p)) {
            select(element);
            beginInlineEditing(element);
            return;
        }
    }
    endInlineEditing(true);

    const bool shift = has(event.modifierFlags, ModifierFlag::shift);
    const bool command = has(event.modifierFlags, ModifierFlag::command);
    const TextElementPtr element = elementAt(p);
    if (!element) {
        if (!shift && !command)
            clearSelection();
        // A marquee start without a drag origin marks this gesture as a marquee; mouseDragged
        // tests it first.
        m_marqueeStart = p;
        m_marqueeRect = QRectF(p, QSizeF(0, 0));
        redraw();
        return;
    }
    // A plain press on a box that is already selected leaves the selection alone, so that a whole
    // group can be dragged by one of its boxes.
    if (shift || command)
        toggleSelection(element);
    else if (!m_selectedIDs.contains(element->uuid))
        select(element);
    // A press that took its box out of the selection drags nothing: the boxes
    // that stay would otherwise move from the removed box's frame.
    if (m_selectedIDs.contains(element->uuid))
        beginDrag(element, std::nullopt, p);
    redraw();
}

void SlideEditorCanvas::updateMarqueeSelection(bool extending)
{
    if (!m_slide || !m_marqueeRect)
        return;
    QSet<QString> hits;
    for (const TextElementPtr& element : m_slide->textElements())
        if (viewRect(element->frame.rect()).intersects(*m_marqueeRect))
            hits.insert(element->uuid);
    setSelection(extending ? m_selectedIDs | hits : hits);
}

bool SlideEditorCanvas::changesFrame(const TextElement& element, const RVRect3D& frame) const
{
    // Judged by where the box is shown: a box that follows the template's box
    // and is dragged back onto it has not moved.
    return !(displayedFrameWithZ(element) == frame);
}

void SlideEditorCanvas::writeFrame(TextElement& element, const RVRect3D& frame) const
{
    // A frame that is not finite could never be saved again.
    if (!EditorGeometry::isFinite(frame))
        return;
    // The frame and the flag go together: without the flag, a template that owns the box's place
    // would still decide where it is shown.
    element.frame = frame;
    element.setPlacedByHand(true);
}

void SlideEditorCanvas::mouseDragged(const Pointer& event)
{
    const QPointF p = event.point;
    if (m_marqueeStart) {
        // Taking the minimum and the absolute difference gives a rectangle of non-negative size
        // whichever way the pointer goes: from (100, 80) to (60, 120) it is 40 by 40 at (60, 80).
        m_marqueeRect = QRectF(QPointF(std::min(m_marqueeStart->x(), p.x()), std::min(m_marqueeStart->y(), p.y())),
                               QSizeF(std::abs(p.x() - m_marqueeStart->x()), std::abs(p.y() - m_marqueeStart->y())));
        updateMarqueeSelection(has(event.modifierFlags, ModifierFlag::shift));
        redraw();
        return;
    }
    if (!m_dragOrigin || !m_dragStartFrame)
        return;
    const QList<TextElementPtr> selected = selectedElements();
    // Falls back to the first selected box in slide order when several are selected; a group move
    // then uses the recorded frames instead of this target.
    const TextElementPtr target = selectedElement() ? selectedElement() : selected.value(0);
    if (!target)
        return;

    const SlideTransform transform = slideTransform();
    double dx = p.x() - m_dragOrigin->x();
    double dy = p.y() - m_dragOrigin->y();
    // Pointer distances are in view points and frames in document points: at scale 0.5, a drag of
    // 30 view points moves a box by 60. A scale of zero is kept out of the division.
    if (transform.scale > 0) {
        dx /= transform.scale;
        dy /= transform.scale;
    }
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    const bool shift = has(event.modifierFlags, ModifierFlag::shift);

    // The frames this event gives, worked out before anything is written.
    QList<std::pair<TextElementPtr, RVRect3D>> frames;
    if (m_activeHandle) {
        // Shift has two meanings: here it keeps the proportions, while in a move it locks the
        // axis.
        frames.append({target, EditorGeometry::resize(*m_dragStartFrame, *m_activeHandle, dx, dy, shift)});
    } else {
        if (shift) {
            const QPointF locked = EditorGeometry::lockedToAxis(dx, dy);
            dx = locked.x();
            dy = locked.y();
        }
        // A group moves by one common offset and is not snapped, which keeps the distances between
        // its boxes.
        if (m_groupStartFrames.size() > 1) {
            for (const TextElementPtr& element : selected) {
                // A box without a recorded start frame has nothing to move from and is skipped.
                const auto start = m_groupStartFrames.constFind(element->uuid);
                if (start == m_groupStartFrames.cend())
                    continue;
                RVRect3D moved = *start;
                moved.x += dx;
                moved.y += dy;
                frames.append({element, moved});
            }
        } else {
            RVRect3D moved = *m_dragStartFrame;
            moved.x += dx;
            moved.y += dy;
            // The axis lock came first, so snapping works on the locked position. The guides found
            // are kept in m_guides until a later event replaces them or the gesture ends.
            frames.append({target, EditorGeometry::snap(moved, m_documentSize, transform, m_scrollOffset, m_guides)});
        }
    }

    bool changes = false;
    // One box that really moves is enough to make this an edit. A press with no resulting movement
    // writes nothing and announces nothing.
    for (const auto& [element, frame] : frames)
        changes = changes || (EditorGeometry::isFinite(frame) && changesFrame(*element, frame));
    if (changes) {
        // The begin callback runs once per gesture and before the first write, so the host still
        // finds the old frames in the slide when it is called.
        if (!m_gestureBegan) {
            m_gestureBegan = true;
            beginEdit();
        }
        for (const TextElementPtr& element : selected)
            element->setPlacedByHand(true);
        for (const auto& [element, frame] : frames)
            writeFrame(*element, frame);
    }
    redraw();
}

void SlideEditorCanvas::mouseUp()
{
    m_marqueeStart.reset();
    m_marqueeRect.reset();
    m_groupStartFrames.clear();
    // Remembered before the state is cleared, because the commit callback comes last and should
    // find a canvas with no gesture in progress.
    const bool began = m_gestureBegan;
    m_gestureBegan = false;
    m_dragOrigin.reset();
    m_dragStartFrame.reset();
    m_activeHandle.reset();
    m_guides.clear();
    m_textLayer.clear();
    redraw();
    if (began)
        commitEdit();
}

// Returns whether the event was used. At zoom 1 or below a plain wheel movement is refused,
// leaving it to the caller.
bool SlideEditorCanvas::scrollWheel(const QPointF& delta, quint64 modifierFlags)
{
    if (has(modifierFlags, ModifierFlag::command)) {
        // Each unit of vertical delta changes the zoom by one percent: at zoom 2, a delta of 10
        // gives 2 * 1.1 = 2.2. Large negative deltas can make the factor negative, which setZoom
        // clamps to the minimum.
        setZoom(m_zoom * (1 + delta.y() * 0.01));
        return true;
    }
    if (m_zoom <= 1)
        return false;
    m_scrollOffset += delta;
    redraw();
    return true;
}

void SlideEditorCanvas::magnify(double magnification)
{
    // The magnification is relative: 0.25 at zoom 2 asks for 2.5.
    setZoom(m_zoom * (1 + magnification));
}

// MARK: keys

bool SlideEditorCanvas::keyDown(const KeyPress& key)
{
    if (has(key.modifierFlags, ModifierFlag::command)) {
        const QString character = key.charactersIgnoringModifiers.toLower();
        // Letters are compared in lower case, so Shift makes no difference to them. Both plus and
        // equals zoom in, since they share a key on many keyboards.
        const std::pair<const char*, void (SlideEditorCanvas::*)()> table[] = {
            {"c", &SlideEditorCanvas::copySelection},
            {"x", &SlideEditorCanvas::cutSelection},
            {"v", &SlideEditorCanvas::pasteFromClipboard},
            {"d", &SlideEditorCanvas::duplicateSelection},
            {"a", &SlideEditorCanvas::selectAll},
            {"+", &SlideEditorCanvas::zoomIn},
            {"=", &SlideEditorCanvas::zoomIn},
            {"-", &SlideEditorCanvas::zoomOut},
            {"0", &SlideEditorCanvas::zoomToFit},
        };
        // A match counts as handled even if the command finds nothing to do. A command key that is
        // not in the table goes on to the switches below, so Command with an arrow still nudges.
        for (const auto& [characters, command] : table) {
            if (character == QLatin1String(characters)) {
                (this->*command)();
                return true;
            }
        }
    }
    switch (key.keyCode) {
    case KeyCode::returnKey:
        if (const TextElementPtr single = selectedElement()) {
            beginInlineEditing(single);
            return true;
        }
        // With no box or several selected, Return ends up in the last switch or the empty check
        // before it, and is reported as unhandled.
        break;
    case KeyCode::backspace:
    case KeyCode::forwardDelete:
        deleteSelection();
        return true;
    case KeyCode::escape:
        clearSelection();
        redraw();
        return true;
    default:
        break;
    }
    // Arrow keys are left to the caller when there is no box to move.
    if (selectedElements().isEmpty())
        return false;
    const double step = has(key.modifierFlags, ModifierFlag::shift) ? shiftNudgeStep : nudgeStep;
    switch (key.keyCode) {
    case KeyCode::left:
        nudge(-step, 0);
        return true;
    case KeyCode::right:
        nudge(step, 0);
        return true;
    case KeyCode::down:
        nudge(0, step);
        return true;
    case KeyCode::up:
        nudge(0, -step);
        return true;
    default:
        return false;
    }
}

// MARK: commands

void SlideEditorCanvas::selectAll()
{
    QSet<QString> ids;
    if (m_slide)
        for (const TextElementPtr& element : m_slide->textElements())
            ids.insert(element->uuid);
    setSelection(ids);
    redraw();
}

void SlideEditorCanvas::copySelection()
{
    const QList<TextElementPtr> selected = selectedElements();
    // The clipboard holds one box: the single selection, or the first selected box in slide order.
    const TextElementPtr source = selectedElement() ? selectedElement() : selected.value(0);
    if (!source)
        return;
    try {
        setClipboard(SongCodec::encode(*source));
    } catch (const Error&) {
        // A box that cannot be stored leaves the clipboard as it was.
    }
}

void SlideEditorCanvas::cutSelection()
{
    copySelection();
    deleteSelection();
}

void SlideEditorCanvas::deleteSelection()
{
    const QList<TextElementPtr> selected = selectedElements();
    if (!m_slide || selected.isEmpty())
        return;
    EditBracket edit(onEditWillBegin);
    edit.change();
    // The boxes were collected beforehand, so the loop does not walk the slide's own list while it
    // shrinks.
    for (const TextElementPtr& element : selected)
        m_slide->remove(element);
    // Cleared before the commit, so that the host is not left with the ids of removed boxes when
    // it is told.
    clearSelection();
    commitEdit();
    redraw();
}

void SlideEditorCanvas::pasteFromClipboard()
{
    if (!m_slide || !clipboard())
        return;
    // Decoded before anything is reported: bytes that make no box are no edit.
    const TextElementPtr decoded = [] {
        try {
            return SongCodec::decodeTextElement(*clipboard());
        } catch (const Error&) {
            return TextElementPtr();
        }
    }();
    if (!decoded)
        return;
    beginEdit();
    // The slide decodes the bytes itself; the element decoded above served only as a test. Should
    // this return null, the commit below still closes the edit that was begun.
    const TextElementPtr pasted = m_slide->paste(*clipboard(), copyOffset);
    if (pasted)
        select(pasted);
    commitEdit();
    redraw();
}

void SlideEditorCanvas::duplicateSelection()
{
    const QList<TextElementPtr> selected = selectedElements();
    if (!m_slide || selected.isEmpty())
        return;
    EditBracket edit(onEditWillBegin);
    QSet<QString> copies;
    for (const TextElementPtr& element : selected) {
        // Duplicating appends in place; the bracket must open first, so the
        // copy is made through the stored form and added only when it decodes.
        TextElementPtr copy;
        try {
            copy = SongCodec::copy(*element);
        } catch (const Error&) {
            copy = nullptr;
        }
        if (!copy)
            continue;
        // Opens the edit for the first box that can be copied and does nothing for the later ones.
        edit.change();
        if (const TextElementPtr added = m_slide->duplicate(element, copyOffset))
            copies.insert(added->uuid);
    }
    // If no box could be copied, no edit was announced, and the selection stays on the originals.
    if (!edit.began())
        return;
    setSelection(copies);
    commitEdit();
    redraw();
}

void SlideEditorCanvas::addTextBox()
{
    if (!m_slide)
        return;
    const double w = m_documentSize.width();
    const double h = m_documentSize.height();
    beginEdit();
    // The shares centre the box on both axes: a 1920 by 1080 document gives 1152 by 216 at (384,
    // 432).
    const TextElementPtr added =
        m_slide->addTextElement(QStringLiteral("새 텍스트"), RVRect3D{0.2 * w, 0.4 * h, 0, 0.6 * w, 0.2 * h});
    if (added)
        select(added);
    commitEdit();
    redraw();
}

void SlideEditorCanvas::addShape()
{
    if (!m_slide)
        return;
    // Based on the shorter side so that the square fits either orientation: 1920 by 1080 gives a
    // side of 324, placed at (798, 378).
    const double side = 0.3 * std::min(m_documentSize.width(), m_documentSize.height());
    beginEdit();
    // The new shape is not selected, because the selection is looked up among text elements.
    m_slide->addShapeElement(
        RVRect3D{(m_documentSize.width() - side) / 2, (m_documentSize.height() - side) / 2, 0, side, side},
        RVColor{1, 1, 1, 0.25});
    commitEdit();
    redraw();
}

void SlideEditorCanvas::addImage(const QUrl& url)
{
    if (!m_slide)
        return;
    const double w = m_documentSize.width();
    const double h = m_documentSize.height();
    beginEdit();
    // Half the document in each direction, centred: 1920 by 1080 gives 960 by 540 at (480, 270).
    m_slide->addImageElement(url, RVRect3D{0.25 * w, 0.25 * h, 0, 0.5 * w, 0.5 * h});
    commitEdit();
    redraw();
}

void SlideEditorCanvas::zoomIn()
{
    setZoom(m_zoom * zoomStep);
}

void SlideEditorCanvas::zoomOut()
{
    // Dividing by the same step undoes zoomIn, up to rounding, unless a limit cut one of the two
    // short.
    setZoom(m_zoom / zoomStep);
}

void SlideEditorCanvas::zoomToFit()
{
    setZoom(1);
    m_scrollOffset = QPointF(0, 0);
    // Needed even after setZoom, which returns without a redraw when the zoom is already 1 while
    // the pan may just have changed.
    redraw();
}

void SlideEditorCanvas::nudge(double dx, double dy)
{
    const QList<TextElementPtr> selected = selectedElements();
    if (selected.isEmpty())
        return;
    EditBracket edit(onEditWillBegin);
    for (const TextElementPtr& element : selected) {
        // Starts from the displayed frame, so a box that follows the template moves from where it
        // is seen. The offsets are document points, so a step looks larger on screen at a higher
        // zoom.
        RVRect3D frame = displayedFrameWithZ(*element);
        frame.x += dx;
        frame.y += dy;
        // Boxes that would not move or would get an unusable frame are left out; if that leaves
        // none, no edit is announced.
        if (!EditorGeometry::isFinite(frame) || !changesFrame(*element, frame))
            continue;
        edit.change();
        writeFrame(*element, frame);
    }
    redraw();
    if (edit.began())
        commitEdit();
}

// MARK: inline text editing

void SlideEditorCanvas::beginInlineEditing(const TextElementPtr& element)
{
    // One editing id is held at a time, so an editor that is still open is committed and closed
    // before another can start.
    endInlineEditing(true);
    if (!element)
        return;
    const std::optional<SlideRenderer::TextLayout> layout =
        SlideRenderer::textLayout(*element, m_theme, m_documentSize);
    // Without a text layout there is no inset or font to set the editor up with, so editing does
    // not start.
    if (!layout)
        return;
    // Frame, inset and font size are all brought to view points, to line the editor up with the
    // drawn text at the current zoom.
    const double scale = slideTransform().scale;
    InlineEditorSetup setup;
    setup.elementID = element->uuid;
    setup.frame = viewRect(displayFrame(*element));
    setup.text = element->plainText();
    setup.topInset = layout->verticalInset * scale;
    // The first character decides the look of the whole editor. Where its attributes lack a value,
    // the fallbacks are a 48-point system font, the element's style colour and left alignment.
    const TextAttributes attributes = layout->text.isEmpty() ? TextAttributes{} : layout->text.attributes(0);
    const AttributedFont font = attributes.font.value_or(AttributedFont::systemFont(48));
    // A 48-point font at scale 0.25 asks for 12 points, raised to minimumEditorFontSize if that is
    // larger.
    setup.font = TextFormats::font(font.withSize(std::max(font.pointSize * scale, minimumEditorFontSize)));
    setup.textColor =
        attributes.foregroundColor ? attributes.foregroundColor->qColor() : element->style().color.qColor();
    setup.alignment = attributes.paragraphStyle ? TextFormats::alignment(*attributes.paragraphStyle) : Qt::AlignLeft;
    // Set before the callback, so that a host asking to end the editing from inside it finds an
    // editor to end.
    m_inlineEditingID = element->uuid;
    if (onInlineEditorOpen)
        onInlineEditorOpen(setup);
    redraw();
}

// Returns whether an editor was open. With commit false, or without an inlineEditorText callback,
// the typed words are dropped.
bool SlideEditorCanvas::endInlineEditing(bool commit)
{
    if (!m_inlineEditingID)
        return false;
    const QString id = *m_inlineEditingID;
    // Read before the close callback, after which the host may no longer have the editor's text.
    const std::optional<QString> typed = inlineEditorText ? std::optional<QString>(inlineEditorText()) : std::nullopt;
    // Reset before any callback, so that a nested call, for instance when closing the editor takes
    // its focus away, returns at once and does not commit twice.
    m_inlineEditingID.reset();
    if (onInlineEditorClose)
        onInlineEditorClose();
    if (commit && typed) {
        // Looked up by id in the current slide, which is why setSlide calls this before replacing
        // m_slide. If the box has been deleted meanwhile, its text is dropped.
        const TextElementPtr element = textElement(id);
        // Text that was opened but not altered makes no edit.
        if (element && *typed != element->plainText()) {
            beginEdit();
            element->setPlainText(*typed);
            commitEdit();
        }
    }
    redraw();
    return true;
}

void SlideEditorCanvas::cancelInlineEditing()
{
    if (!m_inlineEditingID)
        return;
    // Unlike endInlineEditing, this never asks the host for the typed text, so the element keeps
    // its words.
    m_inlineEditingID.reset();
    if (onInlineEditorClose)
        onInlineEditorClose();
    redraw();
}

void SlideEditorCanvas::paint(QPainter& painter) const
{
    // The painter reads its state from the canvas and also gets the text layer, which mouseUp and
    // resetGestureState empty.
    SlideEditorPainter::paint(*this, painter, &m_textLayer);
}

} // namespace vesperon
