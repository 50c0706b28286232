#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

namespace vesperon {

// A key press in the stored form of key bindings: the key's position code,
// the modifier bits and the character the key types without modifiers. Made
// from a Linux key event by the key's position (the native scan code, with
// Qt's key as fallback), so that bindings work the same under the Korean
// input method, with any layout and with presentation clickers. Plain value.
struct KeyPress {
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;
    // "a" for the A key whatever the input method types; empty for keys that type none.
    QString charactersIgnoringModifiers;

    bool operator==(const KeyPress&) const = default;

    // None for a key the program has no code for (a lone modifier, media keys).
    static std::optional<KeyPress> from(const QKeyEvent& event);

    // The parts of from(), for the translation tables.
    // An X11/xkb key code (evdev code + 8), as xcb and Wayland report it.
    static std::optional<quint16> keyCodeForScanCode(quint32 nativeScanCode);
    static std::optional<quint16> keyCodeForQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
    // Ctrl carries command, Super control, Alt option; the X lock bit of the
    // native state is caps lock.
    static quint64 modifierFlagsFor(Qt::KeyboardModifiers modifiers, quint32 nativeModifiers);
};

} // namespace vesperon
