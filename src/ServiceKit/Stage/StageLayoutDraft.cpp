/*
 * Builds each edit on a fresh copy of what is shown, so an edit made while a drag is pending
 * includes it. change() keeps its copy as the draft until commit() hands it out; add() and
 * removeSelected() return theirs and drop the draft, which is already part of the result.
 */
#include "StageLayoutDraft.h"

#include <utility>

namespace vesperon {

void StageLayoutDraft::change(const StageLayout& selected, const QUuid& widget, const StageLayout::GridFrame& frame)
{
    StageLayout edited = shown(selected);
    edited.setFrame(frame, widget);
    draft = edited;
}

std::optional<StageLayout> StageLayoutDraft::commit()
{
    // Takes the draft out and clears it in one step, so a second commit() with no change() between
    // returns none.
    return std::exchange(draft, std::nullopt);
}

StageLayout StageLayoutDraft::add(const StageLayout& selected, StageLayout::Kind kind)
{
    StageLayout edited = shown(selected);
    edited.add(kind);
    draft.reset();
    // The last widget of the list is taken as the one just added.
    selectedWidget = edited.widgets.isEmpty() ? std::nullopt : std::optional<QUuid>(edited.widgets.last().id);
    return edited;
}

std::optional<StageLayout> StageLayoutDraft::removeSelected(const StageLayout& selected)
{
    StageLayout edited = shown(selected);
    const std::optional<StageLayout::Widget> widget = selectedIn(edited);
    // Tested before anything is cleared, so a selection that names no widget here leaves the draft
    // as it was.
    if (!widget)
        return std::nullopt;
    edited.remove(widget->id);
    draft.reset();
    selectedWidget.reset();
    return edited;
}

StageLayout StageLayoutDraft::tidied(const StageLayout& selected) const
{
    StageLayout edited = shown(selected);
    edited.tidy();
    return edited;
}

void StageLayoutDraft::selectionChanged()
{
    draft.reset();
    selectedWidget.reset();
}

std::optional<StageLayout::Widget> StageLayoutDraft::selectedIn(const StageLayout& shownLayout) const
{
    if (!selectedWidget)
        return std::nullopt;
    for (const StageLayout::Widget& widget : shownLayout.widgets)
        if (widget.id == *selectedWidget)
            return widget;
    return std::nullopt;
}

} // namespace vesperon
