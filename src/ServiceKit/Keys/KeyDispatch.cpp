/*
 * Decides one key press by a chain of early returns, so the first rule that applies settles it and
 * later ones are not asked. Text editing and sheets come before the shortcut lookup, which keeps
 * bound keys from acting while someone types. A found action then passes two switches with the
 * volunteer check between them: the first holds what a volunteer may run, the second the editing
 * actions with their conditions.
 */
#include "KeyDispatch.h"

#include "KeyBinding.h"
#include "ShortcutStore.h"

namespace vesperon::KeyDispatch {
namespace {

// Neither runs an operation; they differ in whether the window still receives the key.
constexpr KeyDecision pass{KeyCommand::none, false};
constexpr KeyDecision drop{KeyCommand::none, true};

KeyDecision run(KeyCommand command)
{
    return {command, true};
}

} // namespace

KeyDecision decide(const KeyPress& press, const KeyDownState& state, const ShortcutStore& shortcuts)
{
    if (state.editingText) {
        // A field being edited gets every key but Escape, which ends the editing.
        if (press.keyCode != KeyCode::escape)
            return pass;
        return run(KeyCommand::endTextEditing);
    }
    if (state.sheetAttached)
        return pass;

    // Ctrl+A alone (caps lock counts as a modifier here) while working in the playlist.
    const bool commandOnly = (press.modifierFlags & ModifierFlag::deviceIndependentMask) == ModifierFlag::command;
    // With caps lock on the flags are 0x110000 rather than 0x100000, so the test fails and the
    // press goes to the shortcut lookup like any other.
    if (commandOnly && press.charactersIgnoringModifiers == QLatin1String("a") && state.playlistRowsSelected &&
        !state.volunteerModeOn && state.playlistSelected)
        return run(KeyCommand::selectAllPlaylistRows);

    const std::optional<ShortcutAction> action = shortcuts.action(press.keyCode, press.modifierFlags);
    if (!action)
        return ShortcutStore::isSwallowed(press.keyCode) ? drop : pass;

    switch (*action) {
    case ShortcutAction::advance:
        return run(KeyCommand::advance);
    case ShortcutAction::retreat:
        return run(KeyCommand::goBack);
    case ShortcutAction::blackout:
        return run(KeyCommand::toggleBlack);
    case ShortcutAction::clearText:
        return run(KeyCommand::clearText);
    case ShortcutAction::clearAll:
        return run(KeyCommand::clearAll);
    // Leaves the remaining actions to the volunteer check; an action that volunteers may run needs
    // its case above.
    default:
        break;
    }
    // A volunteer may run the service but never edit it.
    if (state.volunteerModeOn)
        return drop;

    switch (*action) {
    case ShortcutAction::deleteSlides:
        // Playlist rows win when slides are selected too, so one press never removes both.
        if (state.playlistRowsSelected && state.playlistSelected)
            return run(KeyCommand::removePlaylistRows);
        if (state.slidesSelected)
            return run(KeyCommand::deleteSelectedSlides);
        // With nothing to delete the key is not used up and reaches the window.
        return pass;
    case ShortcutAction::deleteSong:
        return state.songOpen ? run(KeyCommand::deleteSong) : pass;
    case ShortcutAction::copySlides:
        return state.slidesSelected ? run(KeyCommand::copySlides) : pass;
    case ShortcutAction::pasteSlides:
        return state.canPasteSlides ? run(KeyCommand::pasteSlides) : pass;
    default:
        return pass;
    }
}

} // namespace vesperon::KeyDispatch
