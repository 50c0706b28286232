/*
 * Turns stored key codes and modifier bits into text for display and for matching typed
 * characters. A key's label is looked up among the named keys first, then among the character
 * keys, and falls back to its number; the full text puts the held modifiers in front. Both tables
 * are searched from the start, and the first match wins.
 */
#include "KeyBinding.h"

#include <array>
#include <utility>

namespace vesperon {
namespace {

// The table's stated length must match its entries: a spare one would be zeroed, and code 0 is the
// A key, which would then get an empty name.
struct NamedKey {
    quint16 keyCode;
    const char* name;
};

// Keys named by what they do rather than by a character.
constexpr std::array<NamedKey, 13> namedKeys{{
    {KeyCode::returnKey, "Return"},
    {KeyCode::tab, "Tab"},
    {KeyCode::space, "Space"},
    {KeyCode::backspace, "\u232B"},
    {KeyCode::escape, "Esc"},
    {KeyCode::enter, "Enter"},
    {KeyCode::pageUp, "Page Up"},
    {KeyCode::forwardDelete, "\u2326"},
    {KeyCode::pageDown, "Page Down"},
    {KeyCode::left, "\u2190"},
    {KeyCode::right, "\u2192"},
    {KeyCode::down, "\u2193"},
    {KeyCode::up, "\u2191"},
}};

struct CharacterKey {
    quint16 keyCode;
    char character;
};

// The character keys of the standard layout by position.
constexpr std::array<CharacterKey, 41> characterKeys{{
    {0, 'a'},  {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},  {6, 'z'},  {7, 'x'},  {8, 'c'},
    {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'}, {18, '1'},
    {19, '2'}, {20, '3'}, {21, '4'}, {22, '6'}, {23, '5'}, {24, '='}, {25, '9'}, {26, '7'}, {27, '-'},
    {28, '8'}, {29, '0'}, {31, 'o'}, {32, 'u'}, {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {40, 'k'},
    {45, 'n'}, {46, 'm'}, {47, '.'}, {43, ','}, {44, '/'},
}};

} // namespace

QString KeyBinding::character(quint16 keyCode)
{
    // KeyPress::from puts this result into each press it makes, and KeyDispatch compares it with a
    // lower-case "a", so the table must stay in lower case.
    for (const CharacterKey& key : characterKeys)
        if (key.keyCode == keyCode)
            return QString(QLatin1Char(key.character));
    return {};
}

QString KeyBinding::keyName(quint16 keyCode)
{
    for (const NamedKey& key : namedKeys)
        if (key.keyCode == keyCode)
            return QString::fromUtf8(key.name);
    const QString typed = character(keyCode);
    if (!typed.isEmpty())
        return typed.toUpper();
    // F5, for example, is in neither table and shows as "키 96".
    return QStringLiteral("키 ") + QString::number(keyCode);
}

QString KeyBinding::displayText() const
{
    // Super, Alt, Shift, Ctrl: the order the modifiers were always shown in,
    // under the names the keys carry on this keyboard.
    static const std::array<std::pair<quint64, const char*>, 4> modifiers{{
        {ModifierFlag::control, "Super"},
        {ModifierFlag::option, "Alt"},
        {ModifierFlag::shift, "Shift"},
        {ModifierFlag::command, "Ctrl"},
    }};
    QString text;
    // Bits outside these four, such as caps lock, add nothing. Flags 0x140000 with code 49 hold
    // 0x40000 and 0x100000 and give "Super+Ctrl+Space".
    for (const auto& [bit, name] : modifiers)
        if (modifierFlags & bit)
            text += QString::fromUtf8(name) + QLatin1Char('+');
    return text + keyName();
}

} // namespace vesperon
