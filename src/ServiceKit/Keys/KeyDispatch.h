#pragma once

#include "KeyPress.h"

namespace vesperon {

class ShortcutStore;

// What the control window is doing when a key goes down: everything the key
// handling looks at besides the key itself. Plain value.
struct KeyDownState {
    bool editingText = false;    // a text field or area of the focused window is being edited
    bool inlineEditOpen = false; // the slide grid's inline lyric editor is open
    bool sheetAttached = false;  // a sheet, dialog or pop-up menu has the keys
    bool playlistRowsSelected = false;
    bool playlistSelected = false;
    bool volunteerModeOn = false;
    bool slidesSelected = false;
    bool songOpen = false;
    bool canPasteSlides = false; // slides on the clipboard and a song document open

    bool operator==(const KeyDownState&) const = default;
};

// The operation a key press asks of the control window.
enum class KeyCommand {
    none,
    endTextEditing, // close an open inline edit, then take the focus from the text field
    selectAllPlaylistRows,
    advance,
    goBack,
    toggleBlack,
    clearText,
    clearAll,
    removePlaylistRows,
    deleteSelectedSlides,
    deleteSong,
    copySlides,
    pasteSlides,
};

// The answer for one key press: the operation to run, and whether the key is
// used up (dropped) or goes on to the window as usual. A key that goes on
// never runs an operation, so asking twice about the same key is harmless.
struct KeyDecision {
    KeyCommand command = KeyCommand::none;
    bool consumed = false;

    bool operator==(const KeyDecision&) const = default;
};

namespace KeyDispatch {

// The control window's key handling, in its fixed order: text editing, an
// attached sheet, select-all of playlist rows, the shortcut lookup, swallowed
// keys, the volunteer-mode filter, then the action's own preconditions. Pure.
KeyDecision decide(const KeyPress& press, const KeyDownState& state, const ShortcutStore& shortcuts);

} // namespace KeyDispatch
} // namespace vesperon
