/*
 * Turns pointer drags and file drops in the grid into edits of the open song. A drag arrives as
 * calls with `ended` false and a last one with `ended` true; what it remembers in between lives in
 * the controller's reflow engine, drag ghost and group-reorder engine. The first accepted move of
 * a slide drag starts the reflow and fills the ghost, later moves shift the gap, and the release
 * reads the target before clearing the ghost and moving the slides. Group blocks follow a similar
 * course, their new order being translated into a position in the song.
 */
#include "SlideGridDrags.h"

#include "SlideGridController.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <ServiceKit/SlideGrid/GridGeometry.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Values/MediaCue.h>

#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace vesperon {

using namespace SlideGridRules;

namespace {

} // namespace

// A refused move changes nothing, since the same drag may be accepted on its next move; a refused
// release has no next move and must clear the gap, the ghost and the reflow.
void SlideGridDrags::abandonSlideDrag(bool ended)
{
    if (!ended)
        return;
    m_grid.dropFeedback().setGap(std::nullopt);
    m_grid.dragGhost().clear();
    m_grid.reflow().reset();
}

void SlideGridDrags::dragSlides(std::optional<int> song, const std::optional<QString>& songKey, int index, bool ended,
                                const QPointF& point)
{
    LiveController& live = m_grid.live();
    if (!isOwnSong(song, live.browseSongIndex()) && !m_grid.ensureSongOpen(song))
        return abandonSlideDrag(ended);
    // An arrangement's order is not the song's: slides are never dragged in it.
    if (live.arrangement())
        return abandonSlideDrag(ended);
    SlideReflow& reflow = m_grid.reflow();
    // The view picks its frames by the same test when it turns the pointer into a cell-relative
    // `point`; both sides must use the same store, or adding the frame's corner back below would
    // give a wrong grid position.
    const SlideFrameStore& frames = reflow.frozen() ? *reflow.frozen() : m_grid.slideFrames();
    const std::optional<QRectF> frame = frames.frame({song, index});
    if (!frame)
        return abandonSlideDrag(ended);

    // Dragging a selected cell takes the whole selection along, dragging another takes that cell
    // alone. The set has no order, so it is sorted: with 7, 2 and 5 selected, a drag of 5 picks 2,
    // 5, 7, and a drag of 4 picks just 4.
    QList<int> picked{index};
    if (m_grid.selection().indices().contains(index)) {
        const QSet<int>& selected = m_grid.selection().indices();
        picked = QList<int>(selected.begin(), selected.end());
        std::sort(picked.begin(), picked.end());
    }
    SlideDragGhost& ghost = m_grid.dragGhost();
    if (!ended) {
        // Back to grid coordinates: a cell at (200, 100) with the pointer at (30, 20) inside it
        // gives (230, 120).
        const QPointF gridPoint = point + frame->topLeft();
        if (!reflow.frozen())
            reflow.begin(m_grid.slideFrames().frames, song, picked, reflowPlan(index, *frame));
        // A ghost without a location marks the first move. Its `point` is where the button went
        // down, so `grab` keeps that spot under the pointer for the whole drag.
        if (!ghost.location()) {
            ghost.setIndices(picked);
            ghost.songKey = songKey;
            ghost.grab = point;
            ghost.width = frame->width();
        }
        ghost.setLocation(gridPoint);
        reflow.moveGroup(gridPoint);
        return;
    }

    // Without a preview no gap was opened, and the release moves nothing.
    const std::optional<GridReflowLayout::Target> target =
        reflow.preview() ? reflow.target() : std::optional<GridReflowLayout::Target>();
    const SlideGroupPtr joining = target ? joiningGroup(*target) : nullptr;
    // The ghost's top-left corner, taken before ghost.clear() because it is worked out from the
    // ghost's location.
    const std::optional<QPointF> corner =
        ghost.location() ? std::optional<QPointF>(*ghost.location() - ghost.grab) : std::nullopt;
    const auto [positions, offsets] = reflow.groupLanding(corner);
    m_grid.dropFeedback().setGap(std::nullopt);
    ghost.clear();
    // Restored when this function returns, so the glide home started by the timer below is
    // animated again.
    const QScopedValueRollback unanimated(m_grid.animationsDisabled, true);
    if (target && joining) {
        live.moveSlides(picked, target->gap, joining);
        // The selection holds slide indices, which name other slides once the order has changed.
        m_grid.selection().setIndices({});
        m_grid.selection().setAnchor(std::nullopt);
        reflow.land(offsets, QSet<int>(positions.begin(), positions.end()));
    } else {
        reflow.reset();
    }
    // The landed cells start at the ghost and glide home from the next turn on.
    QTimer::singleShot(0, &m_grid, [grid = &m_grid] {
        // The controller is also the timer's context object, so this does not run once it has been
        // destroyed.
        if (!grid->reflow().offsets().isEmpty())
            grid->reflow().setOffsets({});
    });
}

// Describes the open song to the reflow engine: its sections in grid order, the measured header
// heights and the column count. Sections of other songs are left out, as slide indices repeat from
// song to song.
SlideReflow::Plan SlideGridDrags::reflowPlan(int anchorIndex, const QRectF& anchorFrame) const
{
    SlideReflow::Plan plan;
    const std::optional<int> open = m_grid.live().browseSongIndex();
    const QHash<QString, QRectF>& groupFrames = m_grid.groupFrames().frames;
    for (const GridSection& section : m_grid.gridSections()) {
        if (!isOwnSong(section.songIndex, open))
            continue;
        GridReflowLayout::Group group;
        group.id = section.id;
        group.isNamed = section.group && !section.group->name.isEmpty();
        for (const SectionEntry& entry : section.entries)
            group.slides.append(entry.index);
        plan.groups.append(group);
        if (section.group) {
            const auto found = groupFrames.constFind(section.group->uuid);
            if (found != groupFrames.constEnd())
                plan.metrics.headerHeights.insert(section.id, found->height());
        }
    }
    plan.metrics.columns = columnLayout(m_grid.gridWidth, m_grid.cellWidth()).columns;
    plan.metrics.cell = anchorFrame.size();
    plan.metrics.showsHeaders = m_grid.showsSectionHeaders();
    // A header off screen has no measured height. It gets that of some measured header of this
    // song, else of any published group frame, else 24.
    if (!plan.metrics.headerHeights.isEmpty())
        plan.metrics.defaultHeaderHeight = plan.metrics.headerHeights.cbegin().value();
    else if (!groupFrames.isEmpty())
        plan.metrics.defaultHeaderHeight = groupFrames.cbegin()->height();
    else
        plan.metrics.defaultHeaderHeight = 24;
    plan.anchorIndex = anchorIndex;
    plan.anchorFrame = anchorFrame;
    return plan;
}

SlideGroupPtr SlideGridDrags::joiningGroup(const GridReflowLayout::Target& target) const
{
    for (const GridSection& section : m_grid.gridSections())
        if (section.id == target.joining)
            return documentGroup(m_grid.live().openDocument(), section.group);
    return nullptr;
}

QHash<QString, QRectF> SlideGridDrags::groupBlockFrames() const
{
    LiveController& live = m_grid.live();
    // Cell frames are keyed by song and slide; in the running order the key carries the open
    // song's index, otherwise none.
    const std::optional<int> song = showsRunningOrderGrid(m_grid.gridInputs()) ? live.browseSongIndex() : std::nullopt;
    QHash<QString, QRectF> blocks;
    for (const SlideSection& section : live.slideSections()) {
        if (!section.group)
            continue;
        std::optional<QRectF> block;
        const auto header = m_grid.groupFrames().frames.constFind(section.group->uuid);
        if (header != m_grid.groupFrames().frames.constEnd())
            block = *header;
        // The block is the union of the header and the cells that have frames: a header at (0, 10)
        // sized 300 x 24 and a cell at (10, 40) sized 100 x 80 give (0, 10) sized 300 x 110. A
        // group with neither is left out.
        for (const SectionEntry& entry : section.entries)
            if (const std::optional<QRectF> cell = m_grid.slideFrames().frame({song, entry.index}))
                block = block ? block->united(*cell) : *cell;
        if (block)
            blocks.insert(section.group->uuid, *block);
    }
    return blocks;
}

void SlideGridDrags::dragGroup(const SlideGroupPtr& given, std::optional<int> song, bool ended)
{
    LiveController& live = m_grid.live();
    if (!isOwnSong(song, live.browseSongIndex()) && !m_grid.ensureSongOpen(song))
        return;
    const SlideGroupPtr own = documentGroup(live.openDocument(), given);
    const SlideGroupPtr group = own ? own : given;
    if (!group)
        return;
    const QStringList ids = groupIDs(live.slideSections(), live.arrangement().has_value());
    if (ids.isEmpty())
        return;
    PanelReorder& reorder = m_grid.groupReorder();
    if (!ended) {
        if (!reorder.dragging()) {
            const QHash<QString, QRectF> frames = groupBlockFrames();
            if (!frames.contains(group->uuid))
                return;
            // The spacing must be set before begin(), and setting it can remake the engine; from
            // here on this branch asks the controller for it again instead of using `reorder`.
            m_grid.setGroupSpacing(groupSpacing(ids, frames));
            m_grid.groupReorder().begin(group->uuid, ids, frames);
        }
        if (const std::optional<int> gap = m_grid.groupReorder().track())
            m_grid.groupReorder().moveGap(*gap);
        return;
    }
    if (!reorder.dragging())
        return;
    {
        // The blocks stand at their new places at once; only the dropped one
        // keeps where it was let go, and glides home from the next turn on.
        const QScopedValueRollback unanimated(m_grid.animationsDisabled, true);
        commitGroupDrop(int(ids.indexOf(group->uuid)), group);
    }
    QTimer::singleShot(0, &m_grid, [grid = &m_grid] {
        if (!grid->groupReorder().offsets().isEmpty())
            grid->groupReorder().setOffsets({});
    });
}

void SlideGridDrags::commitGroupDrop(int oldPosition, const SlideGroupPtr& group)
{
    // end() comes first, so the engine's drag is over even when one of the checks below gives up.
    const std::optional<QStringList> order = m_grid.groupReorder().end();
    if (!order || oldPosition < 0)
        return;
    const qsizetype k = order->indexOf(group->uuid);
    if (k < 0)
        return;
    LiveController& live = m_grid.live();
    const SongPtr song = live.openDocument();
    const SlideGroupPtr own = documentGroup(song, group);
    if (!own)
        return;
    // The blocks show groups and empty groups in the grid's order, which need
    // not be the song's: the group goes before the group that now follows its
    // block, found by identity in the song, or to the end.
    qsizetype destination = song->groups.size();
    // In a song A, B, C, D dropped as A, D, B, C, the block after D is B, so the destination is 1.
    // Dropped as B, C, A, D, A goes to 3, counted with A still in its old place. Further blocks of
    // the same group are skipped.
    for (qsizetype next = k + 1; next < order->size(); ++next) {
        if (order->at(next) == own->uuid)
            continue;
        for (qsizetype g = 0; g < song->groups.size(); ++g)
            if (song->groups.at(g)->uuid == order->at(next)) {
                destination = g;
                break;
            }
        break;
    }
    // Asked beforehand, so a refused move requests no edit and leaves the selection alone.
    if (!song->canMove(own, destination))
        return;
    live.requestSongEdit([&](Song& edited) { return edited.move(own, destination); }, LiveController::SaveTiming::now);
    m_grid.selection().setIndices({});
    m_grid.selection().setAnchor(std::nullopt);
}

std::optional<int> SlideGridDrags::dropTarget(const QPointF& point) const
{
    const QHash<int, QRectF> cells = m_grid.slideFrames().cells(focusedSongKey(m_grid.gridInputs()));
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (GridGeometry::contains(it.value(), point))
            return it.key();
    return std::nullopt;
}

void SlideGridDrags::dropOnSlide(const QList<QUrl>& urls, int index)
{
    const auto media =
        std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return MediaCue::isSupported(url); });
    if (media != urls.end()) {
        const std::optional<MediaItem> item = MediaItem::make(*media);
        if (item && item->kind != MediaCue::Kind::audio) {
            // The edit in progress is written before the background changes the song.
            if (m_grid.inlineEdit().index)
                m_grid.commitInlineEdit();
            if (m_grid.endTextEditing)
                m_grid.endTextEditing();
            // Once a background is set, the other files of the drop are not imported.
            m_grid.live().setSlideBackground(*item, index);
            return;
        }
    }
    dropOnSong(urls);
}

void SlideGridDrags::dropOnSong(const QList<QUrl>& urls)
{
    if (m_grid.importSongFiles)
        m_grid.importSongFiles(urls);
}

} // namespace vesperon
