#pragma once

#include <ServiceKit/SlideGrid/SlideReflow.h>
#include <ServiceKit/SlideGrid/SlideGridRules.h>

#include <SongKit/Model/SongTypes.h>

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <optional>

namespace vesperon {

class SlideGridController;

// What a drag in the slide grid does to the open song: slides dragged to a
// new place with the other cells making room (one moveSlides on release, the
// moved cells landing where the ghost was), group blocks dragged to a new
// order (one group move on release), and files dropped on a slide or on the
// grid. Geometry is the grid's own coordinate space throughout; while a slide
// drag runs it comes from the engine's frozen frames only, so moving cells
// never move the target. Main thread only.
class SlideGridDrags {
public:
    explicit SlideGridDrags(SlideGridController& grid) : m_grid(grid) {}

    // A cell's move: `point` in the dragged cell's own coordinates, first the
    // press point, then the pointer; `ended` at the release.
    void dragSlides(std::optional<int> song, const std::optional<QString>& songKey, int index, bool ended,
                    const QPointF& point);
    SlideReflow::Plan reflowPlan(int anchorIndex, const QRectF& anchorFrame) const;
    SlideGroupPtr joiningGroup(const GridReflowLayout::Target& target) const;

    // A group header's handle: moved while `ended` is false, released when true.
    void dragGroup(const SlideGroupPtr& group, std::optional<int> song, bool ended);
    QHash<QString, QRectF> groupBlockFrames() const;

    // A file drag over the grid: the slide under `point` among the focused song's cells.
    std::optional<int> dropTarget(const QPointF& point) const;
    // Dropped on slide `index`: the first picture or video becomes its
    // background; without one (or with audio first) everything is imported.
    void dropOnSlide(const QList<QUrl>& urls, int index);
    void dropOnSong(const QList<QUrl>& urls);

private:
    void abandonSlideDrag(bool ended);
    void commitGroupDrop(int oldPosition, const SlideGroupPtr& group);

    SlideGridController& m_grid;
};

} // namespace vesperon
