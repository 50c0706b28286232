#pragma once

#include <RenderKit/Stage/StageLayout.h>

#include <QUuid>

#include <optional>

namespace vesperon {

// What the stage layout editor holds while the operator works on the
// selected layout: the selected widget and, while a tile is dragged, the
// edited copy (the draft). Each operation says what to store: a drag changes
// only the draft, and the store is written once, when the gesture ends, with
// the layout the tiles showed. Every operation reads the layout shown (the
// draft, else the store's selected layout) afresh. Plain value; main thread.
struct StageLayoutDraft {
    std::optional<StageLayout> draft;
    std::optional<QUuid> selectedWidget;

    // The draft while there is one, else the store's selected layout.
    StageLayout shown(const StageLayout& selected) const { return draft ? *draft : selected; }

    // A tile reported a frame: the draft is the shown layout with it (clamped).
    void change(const StageLayout& selected, const QUuid& widget, const StageLayout::GridFrame& frame);
    // The gesture ended: the draft to store (none when nothing changed), and no draft.
    std::optional<StageLayout> commit();
    // The shown layout with a new widget of that kind, which becomes the selected one.
    StageLayout add(const StageLayout& selected, StageLayout::Kind kind);
    // The shown layout without the selected widget; none when no widget of it is selected.
    std::optional<StageLayout> removeSelected(const StageLayout& selected);
    // The shown layout tidied; the draft and the selection stay.
    StageLayout tidied(const StageLayout& selected) const;
    // Another layout was chosen (by any view): nothing of the old one is kept.
    void selectionChanged();
    // The selected widget when it is one of the shown layout (the first with that id).
    std::optional<StageLayout::Widget> selectedIn(const StageLayout& shownLayout) const;
};

} // namespace vesperon
