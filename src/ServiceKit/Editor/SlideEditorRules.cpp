/*
 * Computes rows, sizes and selections from arguments alone, so no function here keeps state
 * between calls. Slide counts are those after the edit, and the index after an insert or delete
 * never falls below 0, even for an empty list. A drop is the longest path: SlideReflow gives the
 * new order and landing places, RowFrames the edited row's new index, and comparing order and
 * groups with the old ones tells a real move from a drop that changes nothing.
 */
#include "SlideEditorRules.h"

#include <ServiceKit/Editor/RowFrames.h>
#include <ServiceKit/SlideGrid/SlideReflow.h>

#include <algorithm>
#include <set>

namespace vesperon::SlideEditorRules {

QSize sheetSize(std::optional<QSize> available)
{
    if (!available)
        return QSize(1392, 852);
    // A 1366 × 768 screen gives 1318 × 720; a 1920 × 1080 one comes to 1872 × 1032 and is cut to
    // 1700 × 1020.
    return QSize(std::clamp(available->width() - 48, 900, 1700), std::clamp(available->height() - 48, 600, 1020));
}

std::optional<int> addAnchor(std::optional<int> editing, int slideCount)
{
    if (editing)
        return editing;
    if (slideCount <= 0)
        return std::nullopt;
    return 0;
}

int indexAfterInsert(int anchor, int slideCount)
{
    return std::max(0, std::min(anchor + 1, slideCount - 1));
}

int indexAfterDelete(int index, int slideCount)
{
    // Deleting the last of five slides (index 4, count now 4) steps back to 3; further up, the
    // index stays and means the slide that followed.
    return std::max(0, std::min(index, slideCount - 1));
}

QSet<int> clickedSelection(const QSet<int>& selection, std::optional<int> editing, int row, bool control, bool shift)
{
    if (control) {
        QSet<int> toggled = selection;
        if (!toggled.remove(row))
            toggled.insert(row);
        return toggled;
    }
    if (shift && editing) {
        QSet<int> range;
        for (int i = std::min(*editing, row); i <= std::max(*editing, row); ++i)
            range.insert(i);
        return range;
    }
    return QSet<int>{row};
}

std::optional<int> reaimedIndex(std::optional<int> editing, const std::optional<QString>& editedUuid,
                                const QStringList& uuidsAfter)
{
    if (!editing || !editedUuid)
        return editing;
    const qsizetype found = uuidsAfter.indexOf(*editedUuid);
    return found < 0 ? editing : std::optional<int>(int(found));
}

double thumbnailCellWidth(double columnWidth)
{
    return std::max(columnWidth - 44, 0.0);
}

DropDecision decideDrop(const DropInput& input)
{
    DropDecision decision;
    const int n = int(input.rowGroups.size());
    QList<int> picked = input.picked;
    // Ascending without repeats before SlideReflow sees them: {4, 1, 4} becomes {1, 4}.
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    decision.order = SlideReflow::order(n, picked, input.gap);
    decision.editingAfter = input.editing;
    // The order is already filled in here, so movesSlides, still false, is what tells that nothing
    // may move.
    if (input.arrangementApplied)
        return decision;

    bool changesOrder = false;
    for (int i = 0; i < int(decision.order.size()); ++i)
        changesOrder = changesOrder || decision.order.at(i) != i;

    const bool hasTarget = input.targetRow && *input.targetRow >= 0 && *input.targetRow < n;
    // A drop can change the group alone: row 2, last of its group, dropped at gap 3 with the
    // pointer on row 3 of the next group keeps the order but joins that group.
    bool changesGroup = false;
    if (hasTarget) {
        const void* target = input.rowGroups.at(*input.targetRow);
        for (const int row : std::as_const(picked))
            changesGroup = changesGroup || (row >= 0 && row < n && input.rowGroups.at(row) != target);
    }
    decision.movesSlides = changesOrder || changesGroup;
    if (!decision.movesSlides)
        return decision;

    decision.landing = SlideReflow::landingPositions(n, picked, input.gap);
    if (hasTarget)
        decision.targetRow = input.targetRow;
    if (input.editing) {
        const std::set<int> moving(picked.begin(), picked.end());
        decision.editingAfter = RowFrames::indexAfterMove(*input.editing, moving, input.gap);
    }
    return decision;
}

} // namespace vesperon::SlideEditorRules
