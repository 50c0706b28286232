#pragma once

#include <ServiceKit/Editor/EditorGeometry.h>
#include <ServiceKit/Editor/TextLayerCache.h>
#include <ServiceKit/Keys/KeyPress.h>

#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SongTypes.h>
#include <SongKit/Model/TextElement.h>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUrl>

#include <functional>
#include <optional>

class QPainter;

namespace vesperon {

// The slide editor's canvas without widgets: one slide of the open song at a
// zoom and a pan, its text boxes selected, moved, resized, nudged, copied and
// retyped, driven by plain pointer, wheel and key records and drawn into any
// QPainter (SlideEditorPainter). It changes the host's slide objects in place
// and knows nothing of songs, files or undo: every action that changes the
// slide is bracketed by onEditWillBegin, sent just before its first real
// change, and onEditCommitted after its last, so that an action that changes
// nothing leaves no undo step and nothing unsaved. The inline text editor
// itself belongs to the view; the canvas asks it to open and close and reads
// its text through the three inline callbacks. Main thread only.
class SlideEditorCanvas {
public:
    using Handle = EditorGeometry::Handle;
    using Guide = EditorGeometry::Guide;

    // A primary-button event, in view points; modifier bits as in KeyPress.
    struct Pointer {
        QPointF point;
        quint64 modifierFlags = 0;
        int clickCount = 1;
    };

    // What the view's inline editor is set up with when editing begins.
    struct InlineEditorSetup {
        QString elementID;
        // Over the box, in view points, fixed while editing.
        QRectF frame;
        QFont font;
        QColor textColor;
        Qt::Alignment alignment = Qt::AlignLeft;
        // From the frame's top to the text's, in view points.
        double topInset = 0;
        QString text;
    };

    // Offset of pasted and duplicated boxes, nudge steps and the zoom step.
    static constexpr double copyOffset = 24;
    static constexpr double nudgeStep = 1;
    static constexpr double shiftNudgeStep = 10;
    static constexpr double zoomStep = 1.25;
    // The inline editor's font is never smaller, in view points.
    static constexpr double minimumEditorFontSize = 6;

    SlideEditorCanvas();
    ~SlideEditorCanvas();
    SlideEditorCanvas(const SlideEditorCanvas&) = delete;
    SlideEditorCanvas& operator=(const SlideEditorCanvas&) = delete;

    // Callbacks; an unset one is skipped.
    std::function<void()> onEditWillBegin;
    std::function<void()> onEditCommitted;
    std::function<void(const TextElementPtr&)> onSelectionChanged;
    // The view should repaint.
    std::function<void()> onRedraw;
    // The view's inline editor: open it over a box, close it, and its text.
    std::function<void(const InlineEditorSetup&)> onInlineEditorOpen;
    std::function<void()> onInlineEditorClose;
    std::function<QString()> inlineEditorText;

    // Setters redraw only on a real change. A slide with another uuid (or
    // none) empties the selection and the gesture, after committing an open
    // inline edit to the slide it belongs to; the same uuid only keeps the
    // new object.
    const SlidePtr& slide() const { return m_slide; }
    void setSlide(const SlidePtr& slide);
    const QSizeF& documentSize() const { return m_documentSize; }
    void setDocumentSize(const QSizeF& size);
    const SlideTheme& theme() const { return m_theme; }
    void setTheme(const SlideTheme& theme);
    const std::optional<QImage>& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const std::optional<QImage>& image);
    // Within 0.25 and 8; a real change commits an open inline edit first.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    bool showsGrid() const { return m_showsGrid; }
    void setShowsGrid(bool shows);
    bool showsRulers() const { return m_showsRulers; }
    void setShowsRulers(bool shows);
    const QPointF& scrollOffset() const { return m_scrollOffset; }
    const QSizeF& viewSize() const { return m_viewSize; }
    void setViewSize(const QSizeF& size);

    const QSet<QString>& selectedIDs() const { return m_selectedIDs; }
    // The selected text boxes in slide order.
    QList<TextElementPtr> selectedElements() const;
    // The one selected box; none when zero or several are selected.
    TextElementPtr selectedElement() const;
    const std::optional<QRectF>& marqueeRect() const { return m_marqueeRect; }
    const QList<Guide>& guides() const { return m_guides; }
    bool isDragging() const { return m_dragOrigin.has_value(); }

    // Geometry of the current view size, zoom and pan.
    SlideTransform slideTransform() const;
    QRectF viewRect(const QRectF& documentRect) const;
    QRectF slideRect() const;
    QRectF displayFrame(const TextElement& element) const;
    // The top-most box whose shown frame holds the view point.
    TextElementPtr elementAt(const QPointF& point) const;

    // Pointer gestures.
    void mouseDown(const Pointer& event);
    void mouseDragged(const Pointer& event);
    void mouseUp();
    // Ctrl+wheel zooms, the wheel pans above zoom 1; false leaves the event to the view.
    bool scrollWheel(const QPointF& delta, quint64 modifierFlags);
    void magnify(double magnification);
    // The canvas's keys; false leaves the key to the view.
    bool keyDown(const KeyPress& key);

    // Commands.
    void select(const TextElementPtr& element);
    void toggleSelection(const TextElementPtr& element);
    void selectAll();
    void copySelection();
    void cutSelection();
    void deleteSelection();
    void pasteFromClipboard();
    void duplicateSelection();
    void addTextBox();
    void addShape();
    void addImage(const QUrl& url);
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void nudge(double dx, double dy);

    // Inline text editing.
    void beginInlineEditing(const TextElementPtr& element);
    // Closes the editor; with commit the typed text replaces the box's text
    // when it differs. False when no editor was open.
    bool endInlineEditing(bool commit);
    // Escape: the typed text is thrown away.
    void cancelInlineEditing();
    bool isEditingText() const { return m_inlineEditingID.has_value(); }
    const std::optional<QString>& inlineEditingID() const { return m_inlineEditingID; }

    // The process-wide element clipboard: the stored form of one text box,
    // kept in memory only (the desktop's clipboard is never touched).
    static const std::optional<QByteArray>& clipboard();
    static void setClipboard(const std::optional<QByteArray>& data);

    void paint(QPainter& painter) const;

private:
    void redraw() const;
    void beginEdit();
    void commitEdit();
    void resetGestureState();
    void beginDrag(const TextElementPtr& element, std::optional<Handle> handle, const QPointF& point);
    void updateMarqueeSelection(bool extending);
    void setSelection(const QSet<QString>& ids);
    void reportSelection() const;
    void clearSelection();
    RVRect3D displayedFrameWithZ(const TextElement& element) const;
    TextElementPtr textElement(const QString& id) const;
    void writeFrame(TextElement& element, const RVRect3D& frame) const;
    bool changesFrame(const TextElement& element, const RVRect3D& frame) const;

    SlidePtr m_slide;
    QSizeF m_documentSize{1920, 1080};
    SlideTheme m_theme;
    std::optional<QImage> m_backgroundImage;
    QSet<QString> m_selectedIDs;
    QHash<QString, RVRect3D> m_groupStartFrames;
    std::optional<QPointF> m_marqueeStart;
    std::optional<QRectF> m_marqueeRect;
    double m_zoom = 1;
    bool m_showsGrid = false;
    bool m_showsRulers = false;
    std::optional<QString> m_inlineEditingID;
    std::optional<QPointF> m_dragOrigin;
    bool m_gestureBegan = false;
    std::optional<RVRect3D> m_dragStartFrame;
    std::optional<Handle> m_activeHandle;
    QList<Guide> m_guides;
    QPointF m_scrollOffset;
    QSizeF m_viewSize;
    // The boxes that stay put during a drag, drawn once per drag.
    mutable TextLayerCache m_textLayer;
};

} // namespace vesperon
