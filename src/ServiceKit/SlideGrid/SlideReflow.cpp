/*
 * Runs a slide drag from start to landing. Starting one freezes the cell frames and the picked
 * slides and, given a plan, lays the groups out in local coordinates. Pointer changes then become
 * offsets measured from that frozen state, never from the previous preview, so errors do not add
 * up. Landing positions of a grouped move and grab offsets must be read before landing or
 * resetting, since both drop the state they come from.
 */
#include "SlideReflow.h"

#include <QLineF>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace vesperon {

using GridReflowLayout::Group;

SlideReflow::SlideReflow(QObject* parent) : QObject(parent) {}

void SlideReflow::setOffsets(const Offsets& offsets)
{
    if (offsets == m_offsets)
        return;
    m_offsets = offsets;
    Q_EMIT offsetsChanged();
}

void SlideReflow::setHidden(const QSet<int>& hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    Q_EMIT hiddenChanged();
}

void SlideReflow::setLanded(const QSet<int>& landed)
{
    if (landed == m_landed)
        return;
    m_landed = landed;
    Q_EMIT landedChanged();
}

void SlideReflow::setHeaderOffsets(const QHash<QString, double>& offsets)
{
    if (offsets == m_headerOffsets)
        return;
    m_headerOffsets = offsets;
    Q_EMIT headerOffsetsChanged();
}

void SlideReflow::setVanishing(const QSet<QString>& vanishing)
{
    if (vanishing == m_vanishing)
        return;
    m_vanishing = vanishing;
    Q_EMIT vanishingChanged();
}

void SlideReflow::setBlocks(const QHash<QString, QRectF>& blocks)
{
    if (blocks == m_blocks)
        return;
    m_blocks = blocks;
    Q_EMIT blocksChanged();
}

void SlideReflow::setTailOffset(double offset)
{
    if (offset == m_tailOffset)
        return;
    m_tailOffset = offset;
    Q_EMIT tailOffsetChanged();
}

QHash<QString, QRectF> SlideReflow::namedBlocks(const QPointF& origin, const QHash<QString, QRectF>& blocks,
                                                const QList<Group>& groups)
{
    QHash<QString, QRectF> result;
    for (const Group& group : groups) {
        // Blocks arrive in local coordinates and leave in grid coordinates; unnamed groups and
        // groups without a block are left out.
        const auto block = blocks.constFind(group.id);
        if (group.isNamed && block != blocks.cend())
            result.insert(group.id, block->translated(origin));
    }
    return result;
}

void SlideReflow::begin(const SlideFrameStore::Frames& frames, std::optional<int> song, const QList<int>& picked,
                        const std::optional<Plan>& plan)
{
    m_frozen = SlideFrameStore{frames};
    m_song = song;
    m_picked = picked;
    m_pickedSet = QSet<int>(picked.cbegin(), picked.cend());
    m_gap.reset();
    setHidden(m_pickedSet);
    setLanded({});
    resetGroups();
    if (!plan)
        return;
    GridReflowLayout::Placed placed = GridReflowLayout::place(plan->groups, plan->metrics);
    const auto anchor = placed.cells.constFind(plan->anchorIndex);
    // Without the anchor's cell the local layout cannot be tied to the screen, so no layout is
    // stored and grouped moves do nothing; the flat reflow still works.
    if (anchor == placed.cells.cend())
        return;
    // An anchor seen at (238, 114) but placed at (234, 100) gives the origin (4, 14).
    const QPointF origin = plan->anchorFrame.topLeft() - anchor->topLeft();
    setBlocks(namedBlocks(origin, placed.blocks, plan->groups));
    m_laid = Laid{plan->groups, plan->metrics, std::move(placed), origin};
}

// The gap counts slots of the original order, picked slides included. Five slides with 1 and 3
// picked at gap 2 give 0, 1, 3, 2, 4. Out-of-range and repeated picks are dropped, and the picked
// slides keep document order whatever order they were picked in.
QList<int> SlideReflow::order(int count, const QList<int>& picked, int gap)
{
    QList<int> valid;
    for (const int p : picked) {
        if (p >= 0 && p < count && !valid.contains(p))
            valid.append(p);
    }
    QList<int> result;
    result.reserve(std::max(count, 0));
    if (valid.isEmpty()) {
        for (int i = 0; i < count; ++i)
            result.append(i);
        return result;
    }
    std::sort(valid.begin(), valid.end());
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        // Picked slides are skipped before the gap test, so a gap on a picked slide opens at the
        // next one that stays: gap 3 in the example gives 0, 2, 1, 3, 4.
        if (std::binary_search(valid.cbegin(), valid.cend(), i))
            continue;
        if (i >= gap && placed == 0) {
            result.append(valid);
            placed = 1;
        }
        result.append(i);
    }
    // A gap behind the last remaining slide is never met in the loop, so the picked slides go to
    // the end.
    if (placed == 0)
        result.append(valid);
    return result;
}

QList<int> SlideReflow::landingPositions(int count, const QList<int>& picked, int gap)
{
    const QList<int> ordered = order(count, picked, gap);
    QList<int> positions;
    // In the example at gap 2, slides 1 and 3 land at positions 1 and 2.
    for (qsizetype p = 0; p < ordered.size(); ++p) {
        if (picked.contains(ordered.at(p)))
            positions.append(int(p));
    }
    return positions;
}

void SlideReflow::moveGap(std::optional<int> gap, int count)
{
    if (!m_frozen)
        return;
    if (!gap) {
        if (!m_gap)
            return;
        m_gap.reset();
        setOffsets({});
        return;
    }
    // Only the gap is compared, so a changed count alone recomputes nothing; the count has to stay
    // the same during a drag.
    if (gap == m_gap)
        return;
    m_gap = gap;
    const QHash<int, QRectF> frames = m_frozen->cells(m_song);
    const QList<int> ordered = order(count, m_picked, *gap);
    Offsets next;
    for (qsizetype p = 0; p < ordered.size(); ++p) {
        const int s = ordered.at(p);
        // Slide s now belongs in slot p, whose place is the frozen frame of slide p. In the order
        // 0, 1, 3, 2, 4, slide 2 moves by frame 3 minus frame 2.
        if (m_pickedSet.contains(s) || p == s)
            continue;
        const auto to = frames.constFind(int(p));
        const auto from = frames.constFind(s);
        // A slot or slide without a frozen frame gives no distance to move, so that cell stays
        // where it is.
        if (to == frames.cend() || from == frames.cend())
            continue;
        next.insert(s, QSizeF(to->left() - from->left(), to->top() - from->top()));
    }
    setOffsets(next);
}

SlideReflow::Offsets SlideReflow::grabOffsets(const QList<int>& indices, const std::optional<QPointF>& point) const
{
    Offsets result;
    if (!m_frozen || !point)
        return result;
    for (const int index : indices) {
        if (const std::optional<QRectF> frame = m_frozen->frame(SlideKey{m_song, index})) {
            // A pointer at (250, 120) on a cell at (238, 114) gives (12, 6).
            const QPointF grab = *point - frame->topLeft();
            result.insert(index, QSizeF(grab.x(), grab.y()));
        }
    }
    return result;
}

bool SlideReflow::moveGroup(const QPointF& point)
{
    if (!m_laid)
        return false;
    const QPointF local = point - m_laid->origin;
    // The pointer is tested against the layout the operator sees, which is the preview once there
    // is one.
    const QList<Group>& current = m_preview ? *m_preview : m_laid->groups;
    const GridReflowLayout::Placed& onScreen = m_preview ? m_previewPlaced : m_laid->placed;
    const std::optional<GridReflowLayout::Target> t =
        GridReflowLayout::target(local.x(), local.y(), onScreen.cells, onScreen.blocks, current, m_pickedSet);
    if (!t)
        return false;
    // The move is applied to the original groups, not to the preview, so each preview is one
    // single move from the start of the drag.
    QList<Group> next = GridReflowLayout::apply(m_laid->groups, m_picked, t->gap, t->joining);
    if (next == current)
        return false;
    // Cells shift under a resting pointer, and the new layout may name another target at the same
    // spot. Requiring 24 points since the last accepted change keeps the preview from flipping
    // back and forth; the first change is not held back.
    if (m_lastChange && QLineF(*m_lastChange, point).length() < settleDistance)
        return false;
    m_lastChange = point;
    // Back at the original order there is no move to land, so the preview is cleared, yet it is
    // still shown below to bring the cells home. `current` may refer to the preview and must not
    // be used from here on.
    if (next == m_laid->groups) {
        m_preview.reset();
        m_target.reset();
    } else {
        m_preview = next;
        m_target = t;
    }
    showPreview(next);
    return true;
}

void SlideReflow::showPreview(const QList<Group>& groups)
{
    const Laid& laid = *m_laid;
    GridReflowLayout::place(groups, laid.metrics, m_previewPlaced);
    const GridReflowLayout::Placed& placed = m_previewPlaced;

    Offsets offsets;
    for (auto it = laid.placed.cells.cbegin(); it != laid.placed.cells.cend(); ++it) {
        // The picked slides are hidden while the ghost stands for them, so they need no offset.
        if (m_hidden.contains(it.key()))
            continue;
        const auto now = placed.cells.constFind(it.key());
        if (now != placed.cells.cend() && now->topLeft() != it->topLeft())
            offsets.insert(it.key(), QSizeF(now->left() - it->left(), now->top() - it->top()));
    }
    QHash<QString, double> headers;
    for (auto it = laid.placed.headers.cbegin(); it != laid.placed.headers.cend(); ++it) {
        const auto now = placed.headers.constFind(it.key());
        if (now != placed.headers.cend() && now->top() != it->top())
            headers.insert(it.key(), now->top() - it->top());
    }
    QSet<QString> vanishing;
    for (const Group& group : laid.groups) {
        // A group of the original layout that the preview no longer contains is marked as
        // vanishing.
        const bool kept =
            std::any_of(groups.cbegin(), groups.cend(), [&group](const Group& each) { return each.id == group.id; });
        if (!kept)
            vanishing.insert(group.id);
    }
    setOffsets(offsets);
    setHeaderOffsets(headers);
    setVanishing(vanishing);
    setBlocks(namedBlocks(laid.origin, placed.blocks, groups));
    // What follows the groups moves by the change in height: 560 after 500 gives 60, and a shorter
    // preview gives a negative offset.
    setTailOffset(placed.height - laid.placed.height);
}

std::pair<QList<int>, SlideReflow::Offsets> SlideReflow::groupLanding(const std::optional<QPointF>& point) const
{
    if (!m_laid || !m_preview)
        return {};
    const QList<int> positions = GridReflowLayout::landingPositions(*m_preview, m_picked);
    Offsets offsets;
    if (point) {
        // Positions and slides are paired by rank, so the picks are sorted and freed of repeats
        // first; the positions must be ascending too.
        QList<int> ascending = m_picked;
        std::sort(ascending.begin(), ascending.end());
        ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
        for (qsizetype k = 0; k < positions.size() && k < ascending.size(); ++k) {
            // The preview's cells are keyed by the old slide index, while the result is keyed by
            // the index after the move.
            const auto frame = m_previewPlaced.cells.constFind(ascending.at(k));
            if (frame == m_previewPlaced.cells.cend())
                continue;
            const QPointF cell = m_laid->origin + frame->topLeft();
            // With the ghost at (300, 200) and the cell at (250, 150) the offset is (50, 50), so
            // each landed cell starts at the ghost's corner.
            offsets.insert(positions.at(k), QSizeF(point->x() - cell.x(), point->y() - cell.y()));
        }
    }
    return {positions, offsets};
}

void SlideReflow::land(const Offsets& finalOffsets, const QSet<int>& landedSet)
{
    m_frozen.reset();
    resetGroups();
    m_song.reset();
    m_picked.clear();
    m_pickedSet.clear();
    m_gap.reset();
    setHidden({});
    setOffsets(finalOffsets);
    setLanded(landedSet);
    // A later landing raises the number, so the timer of an earlier one finds a mismatch and
    // cannot cut the new highlight short. It rises for an empty landing too. Passing `this` to the
    // timer drops the call if the object is gone.
    const quint64 generation = ++m_landingGeneration;
    if (landedSet.isEmpty())
        return;
    QTimer::singleShot(m_landingDurationMs, this, [this, generation] {
        if (m_landingGeneration == generation && !m_landed.isEmpty())
            setLanded({});
    });
}

void SlideReflow::reset()
{
    // Unlike a landing, this leaves the landed set and its running timer alone, so an earlier
    // highlight still ends on time.
    m_frozen.reset();
    resetGroups();
    m_song.reset();
    m_picked.clear();
    m_pickedSet.clear();
    m_gap.reset();
    setOffsets({});
    setHidden({});
}

void SlideReflow::resetGroups()
{
    // The cell offsets are not touched here; landing and resetting replace them themselves.
    m_laid.reset();
    m_preview.reset();
    m_previewPlaced = {};
    m_target.reset();
    m_lastChange.reset();
    setHeaderOffsets({});
    setVanishing({});
    setBlocks({});
    setTailOffset(0);
}

} // namespace vesperon

#include "moc_SlideReflow.cpp"
