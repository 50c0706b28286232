/*
 * Keeps what is fixed about each keyboard action in one constant table and answers every question
 * about an action from its row. The enum value itself is the row's index, so the enum, the table
 * and the list in all() must keep the same order and length. ShortcutStore lays the user's
 * overrides over the default bindings read here, and stores them under the words that toString and
 * fromString translate.
 */
#include "ShortcutAction.h"

namespace vesperon::ShortcutActions {
namespace {

struct ActionRow {
    ShortcutAction action;
    // The member name under which ShortcutStore saves an override; if it changes, decode skips
    // bindings saved under the old word.
    const char* word;
    const char* title;
    const char* detail;
    // Gives way to an override, unlike the keys below: once advance is rebound, space no longer
    // runs it, but right still can.
    KeyBinding binding;
    // Up to five keys; unused places are the end marker.
    std::array<int, 5> alwaysActive;
};

using namespace KeyCode;

// One row per action, in case order.
const std::array<ActionRow, 9>& rows()
{
    // Unused key places need an explicit -1: left out, they would become 0, which counts as a key
    // code.
    static const std::array<ActionRow, 9> table{{
        {ShortcutAction::advance,
         "advance",
         "다음 슬라이드 / TAKE",
         "프리뷰/프로그램 모드에서는 TAKE. 리모컨과 화살표도 바로 송출합니다",
         {space, 0},
         {returnKey, enter, right, down, pageDown}},
        {ShortcutAction::retreat,
         "retreat",
         "이전 슬라이드",
         "이전 슬라이드를 바로 송출합니다",
         {left, 0},
         {up, pageUp, -1, -1, -1}},
        {ShortcutAction::blackout,
         "blackout",
         "블랙",
         "화면을 끕니다. 음악은 계속됩니다",
         {b, ModifierFlag::command},
         {b, period, -1, -1, -1}},
        {ShortcutAction::clearText,
         "clearText",
         "자막 지우기",
         "자막만 내리고 배경은 그대로 둡니다",
         {k, ModifierFlag::command},
         {-1, -1, -1, -1, -1}},
        {ShortcutAction::clearAll,
         "clearAll",
         "전체 지우기",
         "자막·배경·로고를 모두 내립니다",
         {k, ModifierFlag::shift | ModifierFlag::command},
         {-1, -1, -1, -1, -1}},
        {ShortcutAction::deleteSlides,
         "deleteSlides",
         "선택한 슬라이드 삭제",
         "되돌리기는 Ctrl+Z",
         {backspace, 0},
         {forwardDelete, -1, -1, -1, -1}},
        {ShortcutAction::deleteSong,
         "deleteSong",
         "열려 있는 곡 삭제",
         "휴지통으로 보냅니다",
         {backspace, ModifierFlag::command},
         {-1, -1, -1, -1, -1}},
        {ShortcutAction::copySlides,
         "copySlides",
         "슬라이드 복사",
         "다른 곡에도 붙여넣을 수 있습니다",
         {c, ModifierFlag::command},
         {-1, -1, -1, -1, -1}},
        {ShortcutAction::pasteSlides,
         "pasteSlides",
         "슬라이드 붙여넣기",
         "선택한 슬라이드 뒤에 넣습니다",
         {v, ModifierFlag::command},
         {-1, -1, -1, -1, -1}},
    }};
    return table;
}

// The action is not range-checked, so it must be one of the enum's values.
const ActionRow& row(ShortcutAction action)
{
    return rows()[static_cast<std::size_t>(action)];
}

} // namespace

// An action left out here is never matched by ShortcutStore::action, even if it has a row.
const std::array<ShortcutAction, 9>& all()
{
    static const std::array<ShortcutAction, 9> actions{
        ShortcutAction::advance,    ShortcutAction::retreat,    ShortcutAction::blackout,
        ShortcutAction::clearText,  ShortcutAction::clearAll,   ShortcutAction::deleteSlides,
        ShortcutAction::deleteSong, ShortcutAction::copySlides, ShortcutAction::pasteSlides,
    };
    return actions;
}

QString toString(ShortcutAction action)
{
    return QString::fromLatin1(row(action).word);
}

// The match is exact and case-sensitive: "Advance" gives none.
std::optional<ShortcutAction> fromString(const QString& word)
{
    for (const ActionRow& each : rows())
        if (word == QLatin1String(each.word))
            return each.action;
    return std::nullopt;
}

QString title(ShortcutAction action)
{
    return QString::fromUtf8(row(action).title);
}

QString detail(ShortcutAction action)
{
    return QString::fromUtf8(row(action).detail);
}

KeyBinding defaultBinding(ShortcutAction action)
{
    return row(action).binding;
}

QList<quint16> alwaysActiveKeys(ShortcutAction action)
{
    QList<quint16> keys;
    for (int key : row(action).alwaysActive) {
        // For blackout the list is b and period; the third place, -1, ends it. Without this stop
        // the cast would turn -1 into key 65535.
        if (key < 0)
            break;
        keys << static_cast<quint16>(key);
    }
    return keys;
}

bool hasAlwaysActiveKey(ShortcutAction action, quint16 keyCode)
{
    // No stop at the end marker is needed: keyCode is unsigned and widens to int, so it never
    // equals -1.
    for (int key : row(action).alwaysActive)
        if (key == keyCode)
            return true;
    return false;
}

std::optional<QString> alwaysActiveKeysText(ShortcutAction action)
{
    const QList<quint16> keys = alwaysActiveKeys(action);
    if (keys.isEmpty())
        return std::nullopt;
    QStringList texts;
    for (quint16 key : keys)
        texts << KeyBinding{key, 0}.displayText();
    return texts.join(QStringLiteral(" · "));
}

} // namespace vesperon::ShortcutActions
