#pragma once

#include <ServiceKit/Editor/RowFrames.h>
#include <ServiceKit/SlideGrid/SlideDragGhost.h>
#include <ServiceKit/SlideGrid/SlideFrameStore.h>
#include <ServiceKit/SlideGrid/SlideReflow.h>
#include <ServiceKit/SlideGrid/SlideThumbnailCache.h>

#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/SongTypes.h>
#include <SongKit/Model/TextElement.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class LiveController;
struct GroupPreset;

// The slide editor window's state and actions without widgets: which text box
// the inspector shows, the canvas's identity (`revision`), the slide list's
// highlighted rows, its drag (frames, reflow, ghost) and its own thumbnails.
// It owns no song data: every change goes through the live controller's
// editing cycle of the open song, and only the actions that say so re-aim the
// edited slide. The inspector's box is looked up again by uuid on the edited
// slide whenever it is asked for, so an edit after undo, redo or a rebuild of
// the song never lands on an element the song no longer holds.
// Lives on the main thread; the controller must outlive it.
class SlideEditorModel : public QObject {
    Q_OBJECT

public:
    explicit SlideEditorModel(LiveController& live, std::shared_ptr<SlideThumbnailSource> thumbnailSource = nullptr,
                              QObject* parent = nullptr);
    ~SlideEditorModel() override;

    LiveController& live() const { return m_live; }

    // The edited slide, none when the index is none or out of range.
    SlidePtr editedSlide() const;
    // The open song's authored size; 1920 × 1080 without a song.
    QSizeF documentSize() const;
    // The audience theme with the template the outputs apply.
    SlideTheme editorTheme() const;

    // The box the canvas selected, as the canvas reported it.
    const TextElementPtr& selection() const { return m_selection; }
    void setSelection(const TextElementPtr& element);
    // The selected box on the edited slide now: none when no box is selected
    // or the edited slide holds no element with its uuid.
    TextElementPtr inspectedElement() const;

    int revision() const { return m_revision; }
    // A new canvas for the same slide: structural changes and every inspector edit.
    void bumpRevision();

    // Header actions.
    void addSlideAfterCurrent();
    void undo();
    void redo();
    // "완료": saves when something is unsaved and answers through `finished`
    // once the song is on disk (true) or the write failed (false, the failure
    // in `saveFailure`). Without anything to save it answers true at once.
    void finish(std::function<void(bool saved)> finished);
    bool isFinishing() const { return m_finishing; }

    // Slide list.
    const QSet<int>& filmstripSelection() const { return m_filmstripSelection; }
    void filmstripClick(int row, bool control, bool shift);
    void keepingEditedSlide(const std::function<void()>& edit);
    void duplicateSlide(int row);
    void deleteSlide(int row);
    void startGroupAtSlide(int row, const GroupPreset& preset);
    void moveSlideToGroup(int row, const SlideGroupPtr& group);

    // Drag and drop of rows: frames reported by the list, in its own space.
    RowFrames& rowFrames() { return m_rowFrames; }
    SlideFrameStore& thumbFrames() { return m_thumbFrames; }
    SlideReflow& reflow() { return m_reflow; }
    SlideDragGhost& dragGhost() { return m_dragGhost; }
    // A move of row `row` as the click catcher reports it, in the row's own coordinates.
    void filmstripMove(int row, QPointF point, bool ended);

    // Inspector edits: the change runs on the inspected element as one
    // request of the open song's editing session, an edit only when it changed
    // the box; none inspected, nothing happens.
    void inspectorEdit(const std::function<void(TextElement&)> change);
    // A slider drag is one edit: every movement changes the element and
    // redraws the canvas, and the release asks for the change from the box as
    // it was at the press, which is no edit when the box ends as it began.
    void beginSliderDrag();
    void sliderMoved(const std::function<void(TextElement&)> change);
    void endSliderDrag();
    bool isSliderDragging() const { return m_sliderDragging; }
    // The notes of the edited slide; dropped without one.
    void setNotes(const QString& notes);

    SlideThumbnailCache& thumbnails() const { return *m_thumbnails; }
    // Thumbnails for a slide list column of that width.
    void setColumnWidth(double width);

    // The canvas, to be redrawn during slider drags; none before it is there.
    std::function<void()> redrawCanvas;
    // Words typed into the canvas's inline editor and not yet committed: every
    // action that changes the song or the canvas's identity commits them first,
    // so they land on the slide they were typed on.
    std::function<void()> commitPendingText;

Q_SIGNALS:
    void selectionChanged();
    void revisionChanged();
    void filmstripSelectionChanged();
    // After a drop that moved slides, on the next turn, just before the
    // landing offsets are emptied: the landed rows glide home.
    void settleRequested();

private:
    void setFilmstripSelection(const QSet<int>& selection);
    void settleText();
    // The change as one request; true when it changed the box.
    bool runInspectorEdit(const TextElementPtr& element, const std::function<void(TextElement&)>& change);
    void themeThumbnails();

    LiveController& m_live;
    TextElementPtr m_selection;
    int m_revision = 0;
    QSet<int> m_filmstripSelection;
    RowFrames m_rowFrames;
    SlideFrameStore m_thumbFrames;
    SlideReflow m_reflow;
    SlideDragGhost m_dragGhost;
    std::unique_ptr<SlideThumbnailCache> m_thumbnails;
    bool m_finishing = false;
    bool m_sliderDragging = false;
    TextElementPtr m_sliderElement;
    std::optional<TextElement> m_sliderStart;
    QPointer<QObject> m_finishWatch;
};

} // namespace vesperon
