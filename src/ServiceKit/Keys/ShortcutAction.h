#pragma once

#include "KeyBinding.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vesperon {

// The keyboard actions of the control window, in their fixed order: the order
// of the settings rows and the tie-break of every key lookup.
enum class ShortcutAction {
    advance,
    retreat,
    blackout,
    clearText,
    clearAll,
    deleteSlides,
    deleteSong,
    copySlides,
    pasteSlides,
};

namespace ShortcutActions {

// Every action, in case order.
const std::array<ShortcutAction, 9>& all();

// The stored word of an action is its case name; a word that names no action gives none.
QString toString(ShortcutAction action);
std::optional<ShortcutAction> fromString(const QString& word);

QString title(ShortcutAction action);
QString detail(ShortcutAction action);
KeyBinding defaultBinding(ShortcutAction action);
// The keys that run the action whatever the user binds (the keys clickers
// send), without modifiers, in the order they are listed to the operator.
QList<quint16> alwaysActiveKeys(ShortcutAction action);
// Whether the key is one of them; reads the constant table only (runs on every key press).
bool hasAlwaysActiveKey(ShortcutAction action, quint16 keyCode);
// The always-active keys' display texts joined by " · "; none when the action has none.
std::optional<QString> alwaysActiveKeysText(ShortcutAction action);

} // namespace ShortcutActions
} // namespace vesperon
