#pragma once

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesperon {

// The slide editor window's index and selection rules, apart from any widget:
// the sheet's size, where the edited slide goes after a slide is added,
// duplicated, deleted, dropped or regrouped, what a click does to the slide
// list's highlighted rows, and what a drop of rows decides. Pure; any thread.
namespace SlideEditorRules {

// From the available geometry of the control window's screen, less 48 on each
// axis, clamped to 900…1700 × 600…1020; 1392 × 852 without a screen.
QSize sheetSize(std::optional<QSize> available);

// The slide a new slide goes after: the edited one, else the first; none in a
// song without slides.
std::optional<int> addAnchor(std::optional<int> editing, int slideCount);
// The edited slide after a slide was inserted after `anchor` (adding or
// duplicating), with `slideCount` slides counted after the insertion.
int indexAfterInsert(int anchor, int slideCount);
// The edited slide after the slide at `index` was deleted, `slideCount`
// counted after the deletion.
int indexAfterDelete(int index, int slideCount);

// The highlighted rows after a press on `row`: Ctrl toggles it (and wins over
// Shift), Shift spans from the edited slide, anything else keeps it alone.
QSet<int> clickedSelection(const QSet<int>& selection, std::optional<int> editing, int row, bool control, bool shift);

// The edited slide after an edit that may have moved it: the first slide with
// the uuid it had, else the index as it was.
std::optional<int> reaimedIndex(std::optional<int> editing, const std::optional<QString>& editedUuid,
                                const QStringList& uuidsAfter);

// The thumbnail cell width for a slide list column of that width.
double thumbnailCellWidth(double columnWidth);

// A drop of rows at a gap of the list. Groups are compared by identity, one
// entry per row of the list.
struct DropInput {
    QList<const void*> rowGroups;
    QList<int> picked;
    int gap = 0;
    // The row under the pointer when the button went up.
    std::optional<int> targetRow;
    std::optional<int> editing;
    // An applied arrangement plays groups in an order of its own: no row may
    // change group or place then.
    bool arrangementApplied = false;
};

struct DropDecision {
    // The play order after the move, and whether anything changes at all.
    QList<int> order;
    bool movesSlides = false;
    // Where the picked rows land; empty when nothing moves.
    QList<int> landing;
    // The group the slides join (the target row's), when there is one.
    std::optional<int> targetRow;
    std::optional<int> editingAfter;

    bool operator==(const DropDecision&) const = default;
};

DropDecision decideDrop(const DropInput& input);

} // namespace SlideEditorRules

} // namespace vesperon
