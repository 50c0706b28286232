#pragma once

#include <Vesperon/Editor/InlineTextEditor.h>

#include <ServiceKit/Editor/ClickCounter.h>
#include <ServiceKit/Editor/SlideEditorCanvas.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class LiveController;

// Hosts one SlideEditorCanvas in a widget: turns Qt's pointer, wheel, pinch
// and key events into the canvas's records (Ctrl for the command key, keys
// by their position so they work under the Korean input method, clicks
// counted by the desktop's double-click interval and distance), paints it,
// holds its inline text editor and passes its callbacks on to the host. A new
// revision replaces the canvas with a fresh one, after an open inline edit was
// committed. Usable alone; editThrough() wires it to the live controller's
// editing cycle. Main thread only.
class SlideEditorCanvasView : public QWidget {
    Q_OBJECT

public:
    explicit SlideEditorCanvasView(QWidget* parent = nullptr);
    ~SlideEditorCanvasView() override;

    // The host seam: before and after each change of the slide, the selection
    // the canvas reports, and every new canvas once.
    std::function<void()> onEditWillBegin;
    std::function<void()> onEditCommitted;
    std::function<void(const TextElementPtr&)> onSelectionChanged;
    std::function<void(SlideEditorCanvas&)> onReady;

    // Every change is one request of the open song's editing session, saved
    // at once, after which the slide at `editingSlideIndex` is announced as
    // changed; a gesture that leaves the slide as it was is no edit.
    void editThrough(LiveController& live, std::function<std::optional<int>()> editingSlideIndex);

    // The window's state, pushed on every update; only real changes redraw.
    void setSlide(const SlidePtr& slide) { m_canvas->setSlide(slide); }
    void setDocumentSize(const QSizeF& size) { m_canvas->setDocumentSize(size); }
    void setTheme(const SlideTheme& theme) { m_canvas->setTheme(theme); }
    void setShowsGrid(bool shows) { m_canvas->setShowsGrid(shows); }
    void setShowsRulers(bool shows) { m_canvas->setShowsRulers(shows); }

    // The canvas's identity: another value releases the canvas (its open
    // inline edit committed) for a new one at zoom 1, without pan or
    // selection, showing the same slide, size, theme, grid and rulers.
    int revision() const { return m_revision; }
    void setRevision(int revision);

    // The canvas, told the widget's present size first (a hidden widget hears
    // of its resizes only when shown).
    SlideEditorCanvas& canvas() const;
    InlineTextEditor* inlineEditor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void makeCanvas();
    void openEditor(const SlideEditorCanvas::InlineEditorSetup& setup);
    void closeEditor();

    std::unique_ptr<SlideEditorCanvas> m_canvas;
    QPointer<InlineTextEditor> m_editor;
    ClickCounter m_clicks;
    bool m_pressed = false;
    int m_revision = 0;
    // The edited slide as it was when the change in progress began.
    SlidePtr m_editStart;
};

} // namespace vesperon
