/*
 * Turns the actions of the slide editor window into requests on the live controller and keeps the
 * window's own state in step with the result. A structural action first commits text still being
 * typed, then changes the song, then aims the edited index at the right row and bumps the revision
 * so that the canvas is rebuilt. Inspector changes and slider drags end in the same request, which
 * compares the box before and after to tell whether anything was edited. A row drag runs through
 * the recorded frames, the reflow and the ghost until the drop is decided and the slides are
 * moved.
 */
#include "SlideEditorModel.h"

#include "SlideEditorRules.h"

#include <LiveKit/LiveController.h>
#include <SongKit/Model/GroupPreset.h>
#include <SongKit/Model/Slide.h>
#include <Platform/Core/Error.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <QTimer>

#include <algorithm>
#include <utility>

namespace vesperon {
namespace {

// Two boxes the song file would store alike; a box that cannot be stored
// counts as changed, so that an edit of it is never lost.
bool sameStoredForm(const TextElement& a, const TextElement& b)
{
    try {
        return SongCodec::encode(a) == SongCodec::encode(b);
    } catch (const Error&) {
        return false;
    }
}

} // namespace

SlideEditorModel::SlideEditorModel(LiveController& live, std::shared_ptr<SlideThumbnailSource> thumbnailSource,
                                   QObject* parent)
    : QObject(parent)
    , m_live(live)
    , m_thumbnails(std::make_unique<SlideThumbnailCache>(true, std::move(thumbnailSource)))
{
    // Called once by hand, because the two signals connected below report later changes and not
    // the present theme.
    themeThumbnails();
    // Registered under `this`, the same key the destructor removes it by; the lambda uses the
    // thumbnail cache and must not be called once that is gone.
    m_live.setSlideContentObserver(this, [this](const QString& slideID) { m_thumbnails->invalidate(slideID); });
    connect(&m_live, &LiveController::thumbnailGenerationChanged, this, &SlideEditorModel::themeThumbnails);
    connect(&m_live, &LiveController::templateChanged, this, &SlideEditorModel::themeThumbnails);
}

SlideEditorModel::~SlideEditorModel()
{
    // Slides changed after the window closed are nothing to this cache.
    m_live.removeSlideContentObserver(this);
}

void SlideEditorModel::themeThumbnails()
{
    m_thumbnails->setTheme(editorTheme(), int(m_live.thumbnailGeneration()));
}

SlidePtr SlideEditorModel::editedSlide() const
{
    // Checked against the list on every call, since the index and the list are held separately:
    // with three slides, index 3 gives no slide instead of reading past the end.
    const std::optional<int> index = m_live.editingSlideIndex();
    const auto& slides = m_live.openSlides();
    if (!index || *index < 0 || *index >= slides.size())
        return nullptr;
    return slides.at(*index).slide;
}

QSizeF SlideEditorModel::documentSize() const
{
    const SongPtr song = m_live.openDocument();
    return song ? song->authoredSize : QSizeF(1920, 1080);
}

SlideTheme SlideEditorModel::editorTheme() const
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = m_live.textTemplate();
    return theme;
}

void SlideEditorModel::setSelection(const TextElementPtr& element)
{
    // Compares objects, not uuids: a rebuilt box with the same uuid counts as a new selection and
    // is reported.
    if (m_selection == element)
        return;
    m_selection = element;
    emit selectionChanged();
}

TextElementPtr SlideEditorModel::inspectedElement() const
{
    const SlidePtr slide = editedSlide();
    if (!m_selection || !slide)
        return nullptr;
    for (const TextElementPtr& element : slide->textElements()) {
        if (element->uuid == m_selection->uuid)
            return element;
    }
    return nullptr;
}

void SlideEditorModel::settleText()
{
    if (commitPendingText)
        commitPendingText();
}

void SlideEditorModel::bumpRevision()
{
    ++m_revision;
    emit revisionChanged();
}

void SlideEditorModel::setFilmstripSelection(const QSet<int>& selection)
{
    if (m_filmstripSelection == selection)
        return;
    m_filmstripSelection = selection;
    emit filmstripSelectionChanged();
}

// MARK: header

void SlideEditorModel::addSlideAfterCurrent()
{
    settleText();
    const std::optional<int> anchor =
        SlideEditorRules::addAnchor(m_live.editingSlideIndex(), int(m_live.openSlides().size()));
    if (!anchor)
        return;
    // The flag is what separates this from duplicateSlide, which makes the same call with
    // ClearText::no.
    m_live.addSlideAfter(*anchor, LiveController::ClearText::yes);
    m_live.setEditingSlideIndex(SlideEditorRules::indexAfterInsert(*anchor, int(m_live.openSlides().size())));
    setSelection(nullptr);
    bumpRevision();
}

void SlideEditorModel::undo()
{
    settleText();
    m_live.undo();
    // Bumped whether or not there was anything to undo, so the canvas is renewed in either case.
    bumpRevision();
}

void SlideEditorModel::redo()
{
    settleText();
    m_live.redo();
    bumpRevision();
}

// Answers once the outcome is known: directly from this call when saveSong starts nothing,
// otherwise later from the watcher below. A second call while a save is under way is dropped, and
// its callback is not called.
void SlideEditorModel::finish(std::function<void(bool saved)> finished)
{
    if (m_finishing)
        return;
    settleText();
    // Taken before the save starts, as the watcher recognises a finished write by this time having
    // changed.
    const std::optional<QDateTime> savedBefore = m_live.lastSavedAt();
    // An older failure has to go first, or it would be taken for the answer to this save.
    m_live.clearSaveFailure();
    if (!m_live.saveSong()) {
        // Nothing unsaved, or the song could not even be encoded.
        finished(!m_live.saveFailure().has_value());
        return;
    }
    m_finishing = true;
    // The write runs on the writer's thread; its answer comes back as a change
    // of the session. A watcher of its own ends with the answer.
    auto* watch = new QObject(this);
    m_finishWatch = watch;
    connect(&m_live, &LiveController::editingChanged, watch,
            [this, watch, savedBefore, finished = std::move(finished)] {
                // editingChanged also fires for other changes of the session, so a signal with
                // neither a failure nor a new save time is passed over.
                const bool failed = m_live.saveFailure().has_value();
                // With no earlier save, `savedBefore` is empty and the first save time counts as
                // written; an unchanged time means the write is still running.
                const bool written = m_live.lastSavedAt() && m_live.lastSavedAt() != savedBefore;
                if (!failed && !written)
                    return;
                // Cleared before the callback runs, so that a finish() called from inside it is
                // not turned away.
                m_finishing = false;
                watch->deleteLater();
                finished(!failed);
            });
}

// MARK: slide list

void SlideEditorModel::filmstripClick(int row, bool control, bool shift)
{
    settleText();
    // Worked out before the edited index moves, because the click rule needs the row that was
    // edited until now.
    setFilmstripSelection(
        SlideEditorRules::clickedSelection(m_filmstripSelection, m_live.editingSlideIndex(), row, control, shift));
    m_live.setEditingSlideIndex(row);
    setSelection(nullptr);
    bumpRevision();
}

// Runs an edit that may renumber the rows and then finds the edited slide again by uuid. With
// slides A, B, C and B edited at row 1, moving A to the end gives B, C, A, and B's uuid now stands
// at row 0. The highlighted rows are emptied because their numbers may mean other slides
// afterwards.
void SlideEditorModel::keepingEditedSlide(const std::function<void()>& edit)
{
    settleText();
    const std::optional<int> editing = m_live.editingSlideIndex();
    const SlidePtr slide = editedSlide();
    const std::optional<QString> uuid = slide ? std::optional<QString>(slide->uuid) : std::nullopt;
    edit();
    QStringList uuids;
    for (const LiveController::OpenSlide& entry : m_live.openSlides())
        uuids << entry.slide->uuid;
    m_live.setEditingSlideIndex(SlideEditorRules::reaimedIndex(editing, uuid, uuids));
    setFilmstripSelection({});
    bumpRevision();
}

void SlideEditorModel::duplicateSlide(int row)
{
    settleText();
    m_live.addSlideAfter(row, LiveController::ClearText::no);
    m_live.setEditingSlideIndex(SlideEditorRules::indexAfterInsert(row, int(m_live.openSlides().size())));
    bumpRevision();
}

void SlideEditorModel::deleteSlide(int row)
{
    settleText();
    m_live.deleteSlides({row});
    // The count is read after the delete, so the new index is chosen from the rows that remain.
    m_live.setEditingSlideIndex(SlideEditorRules::indexAfterDelete(row, int(m_live.openSlides().size())));
    setSelection(nullptr);
    bumpRevision();
}

void SlideEditorModel::startGroupAtSlide(int row, const GroupPreset& preset)
{
    keepingEditedSlide([&] { m_live.startGroupAtSlide(row, preset); });
}

void SlideEditorModel::moveSlideToGroup(int row, const SlideGroupPtr& group)
{
    keepingEditedSlide([&] { m_live.moveSlideToGroup(row, group); });
}

// Handles a whole row drag, one call per movement and a last one with `ended`. The first movement
// sets up the reflow and the ghost, later ones move them, and the last decides the drop and starts
// the landing.
void SlideEditorModel::filmstripMove(int row, QPointF point, bool ended)
{
    // Without a frame the row's point cannot be placed in the list. A movement is then skipped,
    // but the end of the drag must still take the ghost and the gap away.
    const std::optional<QRectF> rowFrame = m_rowFrames.frame(row);
    if (!rowFrame) {
        if (ended) {
            m_dragGhost.clear();
            m_reflow.reset();
        }
        return;
    }
    // From the row's coordinates to the list's: a row at (0, 120) and a point of (10, 30) give
    // (10, 150).
    const QPointF p = rowFrame->topLeft() + point;
    const std::optional<int> gap = m_rowFrames.gap(p);
    const auto& slides = m_live.openSlides();
    const int n = int(slides.size());
    const std::optional<int> under = m_rowFrames.row(p);
    // Dragging a highlighted row takes all highlighted rows along, any other row goes alone: with
    // 1, 3 and 4 highlighted, row 3 drags all three and row 2 only itself. Sorted because a QSet
    // has no order.
    QList<int> picked = m_filmstripSelection.contains(row) ? m_filmstripSelection.values() : QList<int>{row};
    std::sort(picked.begin(), picked.end());

    if (!ended) {
        if (!m_reflow.frozen()) {
            // Hides the picked rows, ends an earlier landing and any group drag.
            m_reflow.begin(m_thumbFrames.frames, std::nullopt, picked, std::nullopt);
        }
        // The thumbnail's frame as recorded at the start of the drag, since rows move aside while
        // it goes on; the row's own frame stands in when none was recorded.
        const QRectF reference = m_reflow.frozen()->frame(SlideKey{std::nullopt, row}).value_or(*rowFrame);
        // Done once per drag. The grab is the distance from the thumbnail's corner to the pointer,
        // so the ghost stays under the pointer where it was picked up: pointer (50, 130) and
        // corner (20, 100) give (30, 30).
        if (!m_dragGhost.location()) {
            m_dragGhost.setIndices(picked);
            m_dragGhost.songKey.reset();
            m_dragGhost.grab = p - reference.topLeft();
            m_dragGhost.width = reference.width();
        }
        m_dragGhost.setLocation(p);
        m_reflow.moveGap(gap, n);
        return;
    }

    // Released where there is no gap: the drag is called off and the song stays as it is.
    if (!gap) {
        m_dragGhost.clear();
        m_reflow.reset();
        return;
    }
    SlideEditorRules::DropInput input;
    for (const LiveController::OpenSlide& entry : slides)
        input.rowGroups << entry.group.get();
    input.picked = picked;
    input.gap = *gap;
    input.targetRow = under;
    input.editing = m_live.editingSlideIndex();
    input.arrangementApplied = m_live.arrangement().has_value();
    const SlideEditorRules::DropDecision drop = SlideEditorRules::decideDrop(input);

    // The ghost's corner at the release, read before the ghost is cleared: location (50, 330) less
    // grab (30, 30) gives (20, 300).
    std::optional<QPointF> ghostOrigin;
    if (m_dragGhost.location())
        ghostOrigin = *m_dragGhost.location() - m_dragGhost.grab;
    // Computed before the slides move, while the reflow still holds the state of the drag.
    const SlideReflow::Offsets landingOffsets =
        drop.movesSlides ? m_reflow.grabOffsets(drop.landing, ghostOrigin) : SlideReflow::Offsets{};

    m_dragGhost.clear();
    if (drop.movesSlides) {
        settleText();
        // Looked up before moveSlides, as the target row counts in the old order.
        const SlideGroupPtr target = drop.targetRow ? slides.at(*drop.targetRow).group : nullptr;
        m_live.moveSlides(picked, *gap, target);
        if (drop.editingAfter)
            m_live.setEditingSlideIndex(drop.editingAfter);
        setFilmstripSelection({});
        bumpRevision();
    }
    // Also reached when the drop moves nothing; the offsets are then empty and there is no landing
    // to play.
    m_reflow.land(landingOffsets, QSet<int>(drop.landing.cbegin(), drop.landing.cend()));
    if (landingOffsets.isEmpty())
        return;
    // Waits one turn of the event loop so that the rows can first appear at their landing offsets;
    // emptied at once, there would be no start to glide from.
    QTimer::singleShot(0, this, [this] {
        // A new drag may have ended this landing in the meantime.
        if (m_reflow.offsets().isEmpty())
            return;
        emit settleRequested();
        m_reflow.setOffsets({});
    });
}

// MARK: inspector

void SlideEditorModel::inspectorEdit(const std::function<void(TextElement&)> change)
{
    const TextElementPtr element = inspectedElement();
    if (!element)
        return;
    settleText();
    runInspectorEdit(element, [&change](TextElement& box) { change(box); });
}

bool SlideEditorModel::runInspectorEdit(const TextElementPtr& element, const std::function<void(TextElement&)>& change)
{
    // A copy by value, because the change below works on the box itself and would alter a shared
    // one too.
    const TextElement before = *element;
    // A value put back as it was is no edit: no undo step, no unsaved mark.
    const bool ran = m_live.requestSongEdit(
        [&](Song&) {
            change(*element);
            return !sameStoredForm(before, *element);
        },
        LiveController::SaveTiming::now);
    if (!ran)
        return false;
    m_live.noteSlideContentChanged(m_live.editingSlideIndex());
    bumpRevision();
    return true;
}

void SlideEditorModel::beginSliderDrag()
{
    const TextElementPtr element = inspectedElement();
    if (m_sliderDragging || !element)
        return;
    // Settled before the copy is taken, so that typed words belong to the starting state and not
    // to the slider's edit.
    settleText();
    m_sliderDragging = true;
    m_sliderElement = element;
    m_sliderStart.emplace(*element);
}

void SlideEditorModel::sliderMoved(const std::function<void(TextElement&)> change)
{
    const TextElementPtr element = inspectedElement();
    // The box must still be the very object the drag began on; after a change of selection or a
    // rebuild the movement is dropped.
    if (!m_sliderDragging || !element || element != m_sliderElement)
        return;
    change(*element);
    if (redrawCanvas)
        redrawCanvas();
}

void SlideEditorModel::endSliderDrag()
{
    if (!m_sliderDragging)
        return;
    m_sliderDragging = false;
    const TextElementPtr element = std::exchange(m_sliderElement, nullptr);
    std::optional<TextElement> start = std::exchange(m_sliderStart, std::nullopt);
    if (!element || !start)
        return;
    // The drag showed its values on the box as it went; the edit is the whole
    // drag, from the box as it was at the press to the box at the release.
    const TextElement released = *element;
    *element = *start;
    // A size dragged from 40 to 60 is set back to 40 and then changed to 60 inside the request,
    // which thus sees the whole step. If nothing changed, no revision is bumped, so the canvas is
    // redrawn here.
    if (!runInspectorEdit(element, [&released](TextElement& box) { box = released; }) && redrawCanvas)
        redrawCanvas();
}

void SlideEditorModel::setNotes(const QString& notes)
{
    // Bumps no revision, so the canvas is not replaced while notes are being typed.
    if (const SlidePtr slide = editedSlide())
        m_live.setSlideNotes(notes, slide);
}

void SlideEditorModel::setColumnWidth(double width)
{
    m_thumbnails->setCellWidth(SlideEditorRules::thumbnailCellWidth(width));
}

} // namespace vesperon

#include "moc_SlideEditorModel.cpp"
