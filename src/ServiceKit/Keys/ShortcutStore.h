#pragma once

#include "KeyBinding.h"
#include "ShortcutAction.h"

#include <QObject>

#include <map>
#include <optional>

namespace vesperon {

// The user's overrides of the default key bindings and the lookup that turns a
// key press into an action. Overrides live in the settings
// (ShortcutKeys::bindings) as compact JSON; an action without one uses its default.
// Every change through assign/reset/resetAll is saved at once. One instance,
// owned by the application object; main thread only.
class ShortcutStore : public QObject {
    Q_OBJECT
public:
    using Bindings = std::map<ShortcutAction, KeyBinding>;

    explicit ShortcutStore(QObject* parent = nullptr);

    // Key codes dropped when no action matches them (Esc and F5), so that a
    // clicker's start/stop keys have no effect anywhere.
    static bool isSwallowed(quint16 keyCode);

    const Bindings& bindings() const { return m_bindings; }
    // Replaces the overrides; observers hear of it only when the table differs. Not saved.
    void setBindings(const Bindings& bindings);

    // The action's override, else its default.
    KeyBinding binding(ShortcutAction action) const;

    // The action a key press runs: bindings first, in case order, then the
    // always-active keys, which match only without modifiers and never
    // against a key that some action is bound to. Only the shift, control,
    // option and command bits are compared.
    std::optional<ShortcutAction> action(quint16 keyCode, quint64 modifierFlags) const;

    // Stores the binding for the action and saves; false, changing nothing,
    // when another action's binding is the same key with the same modifiers
    // (compared as the lookup compares them).
    bool assign(const KeyBinding& binding, ShortcutAction action);
    // Removes the action's override and saves.
    void reset(ShortcutAction action);
    void resetAll();

    // Reads the stored overrides. A missing or unreadable value changes nothing
    // (the unreadable value stays until the next save replaces it).
    void load();
    // Writes the overrides, replacing the whole stored value; false when the
    // settings could not be written.
    bool save();

    // The stored form of a table of overrides, and its strict reading; the
    // reading answers none when the value is not a well-formed table.
    static QByteArray encode(const Bindings& bindings);
    static std::optional<Bindings> decode(const QByteArray& json);

signals:
    void changed();

private:
    Bindings m_bindings;
};

} // namespace vesperon
