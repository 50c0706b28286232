#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

namespace vesperon {

// The stored modifier bits of a key binding. They keep the values the stored
// bindings were first written with; on Linux Ctrl carries `command`, Super
// `control` and Alt `option`.
namespace ModifierFlag {
inline constexpr quint64 capsLock = 0x10000;
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 numericPad = 0x200000;
inline constexpr quint64 function = 0x800000;
// The four bits every comparison of keys looks at; caps lock, function and
// numeric-pad bits never decide which action a key runs.
inline constexpr quint64 mask = shift | control | option | command;
// The bits that tell a modifier held from the device's own state bits.
inline constexpr quint64 deviceIndependentMask = 0xFFFF0000;
} // namespace ModifierFlag

// The stored key codes of the keys the program names; they are positions on
// the keyboard, not characters, so a binding survives a change of input method.
namespace KeyCode {
inline constexpr quint16 a = 0;
inline constexpr quint16 f = 3;
inline constexpr quint16 c = 8;
inline constexpr quint16 v = 9;
inline constexpr quint16 b = 11;
inline constexpr quint16 j = 38;
inline constexpr quint16 k = 40;
inline constexpr quint16 returnKey = 36;
inline constexpr quint16 period = 47;
inline constexpr quint16 tab = 48;
inline constexpr quint16 space = 49;
inline constexpr quint16 backspace = 51;
inline constexpr quint16 escape = 53;
inline constexpr quint16 enter = 76;
inline constexpr quint16 f5 = 96;
inline constexpr quint16 pageUp = 116;
inline constexpr quint16 forwardDelete = 117;
inline constexpr quint16 pageDown = 121;
inline constexpr quint16 left = 123;
inline constexpr quint16 right = 124;
inline constexpr quint16 down = 125;
inline constexpr quint16 up = 126;
} // namespace KeyCode

// One key with its modifiers, as a shortcut is bound and stored. Plain value.
struct KeyBinding {
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;

    bool operator==(const KeyBinding&) const = default;

    // The name of the key alone: "Space", "←", "K", or "키 105" for a key without a name.
    static QString keyName(quint16 keyCode);
    QString keyName() const { return keyName(keyCode); }
    // The modifier names joined with "+" in the order Super, Alt, Shift, Ctrl,
    // then the key name: "Shift+Ctrl+K".
    QString displayText() const;
    // The character the key types on the standard layout, in lower case
    // ("a" for the A key); empty for keys that type none.
    static QString character(quint16 keyCode);
};

inline size_t qHash(const KeyBinding& binding, size_t seed = 0)
{
    return qHashMulti(seed, binding.keyCode, binding.modifierFlags);
}

} // namespace vesperon
