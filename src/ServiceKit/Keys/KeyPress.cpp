#include "KeyPress.h"

#include "KeyBinding.h"

#include <QKeyEvent>

#include <array>

namespace vesperon {
namespace {

struct CodePair {
    quint32 from;
    quint16 to;
};

// X11/xkb key codes (evdev + 8) of the standard keyboard to stored key codes.
// The numeric pad is left out on purpose: its keys type digits or move the
// cursor depending on Num Lock, which only Qt's key tells.
// clang-format off
constexpr CodePair scanCodes[] = {
    {9, 53},    // Escape
    {10, 18},   {11, 19}, {12, 20}, {13, 21}, {14, 23}, {15, 22}, {16, 26}, {17, 28}, {18, 25}, {19, 29}, // 1 … 0
    {20, 27},   // minus
    {21, 24},   // equal
    {22, 51},   // backspace
    {23, 48},   // tab
    {24, 12},   {25, 13}, {26, 14}, {27, 15}, {28, 17}, {29, 16}, {30, 32}, {31, 34}, {32, 31}, {33, 35}, // q … p
    {34, 33},   // [
    {35, 30},   // ]
    {36, 36},   // return
    {38, 0},    {39, 1},  {40, 2},  {41, 3},  {42, 5},  {43, 4},  {44, 38}, {45, 40}, {46, 37}, // a … l
    {47, 41},   // ;
    {48, 39},   // '
    {49, 50},   // `
    {51, 42},   // backslash
    {52, 6},    {53, 7},  {54, 8},  {55, 9},  {56, 11}, {57, 45}, {58, 46}, // z … m
    {59, 43},   // comma
    {60, 47},   // period
    {61, 44},   // slash
    {65, 49},   // space
    {67, 122},  {68, 120}, {69, 99}, {70, 118}, {71, 96}, {72, 97}, {73, 98}, {74, 100}, {75, 101}, {76, 109}, // F1 … F10
    {95, 103},  // F11
    {96, 111},  // F12
    {110, 115}, // home
    {111, 126}, // up
    {112, 116}, // page up
    {113, 123}, // left
    {114, 124}, // right
    {115, 119}, // end
    {116, 125}, // down
    {117, 121}, // page down
    {119, 117}, // delete
};
// clang-format on

struct KeyPair {
    int qtKey;
    quint16 to;
};

// Qt keys by what they are, for events without a usable scan code (the
// offscreen platform, synthesized events, keys outside the table above).
constexpr KeyPair qtKeys[] = {
    {Qt::Key_A, 0},          {Qt::Key_S, 1},          {Qt::Key_D, 2},
    {Qt::Key_F, 3},          {Qt::Key_H, 4},          {Qt::Key_G, 5},
    {Qt::Key_Z, 6},          {Qt::Key_X, 7},          {Qt::Key_C, 8},
    {Qt::Key_V, 9},          {Qt::Key_B, 11},         {Qt::Key_Q, 12},
    {Qt::Key_W, 13},         {Qt::Key_E, 14},         {Qt::Key_R, 15},
    {Qt::Key_Y, 16},         {Qt::Key_T, 17},         {Qt::Key_1, 18},
    {Qt::Key_2, 19},         {Qt::Key_3, 20},         {Qt::Key_4, 21},
    {Qt::Key_6, 22},         {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
    {Qt::Key_9, 25},         {Qt::Key_7, 26},         {Qt::Key_Minus, 27},
    {Qt::Key_8, 28},         {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30},
    {Qt::Key_O, 31},         {Qt::Key_U, 32},         {Qt::Key_BracketLeft, 33},
    {Qt::Key_I, 34},         {Qt::Key_P, 35},         {Qt::Key_Return, 36},
    {Qt::Key_L, 37},         {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
    {Qt::Key_K, 40},         {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
    {Qt::Key_Comma, 43},     {Qt::Key_Slash, 44},     {Qt::Key_N, 45},
    {Qt::Key_M, 46},         {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
    {Qt::Key_Backtab, 48},   {Qt::Key_Space, 49},     {Qt::Key_QuoteLeft, 50},
    {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},    {Qt::Key_Enter, 76},
    {Qt::Key_F5, 96},        {Qt::Key_F6, 97},        {Qt::Key_F7, 98},
    {Qt::Key_F3, 99},        {Qt::Key_F8, 100},       {Qt::Key_F9, 101},
    {Qt::Key_F11, 103},      {Qt::Key_F10, 109},      {Qt::Key_F12, 111},
    {Qt::Key_Home, 115},     {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},
    {Qt::Key_F4, 118},       {Qt::Key_End, 119},      {Qt::Key_F2, 120},
    {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122},       {Qt::Key_Left, 123},
    {Qt::Key_Right, 124},    {Qt::Key_Down, 125},     {Qt::Key_Up, 126},
    {Qt::Key_Plus, 24},      {Qt::Key_Greater, 47},
};

// Digits and signs of the numeric pad, when Num Lock makes them type.
constexpr KeyPair keypadKeys[] = {
    {Qt::Key_0, 82},    {Qt::Key_1, 83},     {Qt::Key_2, 84},      {Qt::Key_3, 85},
    {Qt::Key_4, 86},    {Qt::Key_5, 87},     {Qt::Key_6, 88},      {Qt::Key_7, 89},
    {Qt::Key_8, 91},    {Qt::Key_9, 92},     {Qt::Key_Period, 65}, {Qt::Key_Asterisk, 67},
    {Qt::Key_Plus, 69}, {Qt::Key_Slash, 75}, {Qt::Key_Minus, 78},  {Qt::Key_Equal, 81},
};

// The X state bit of caps lock.
constexpr quint32 xLockMask = 0x2;

} // namespace

std::optional<quint16> KeyPress::keyCodeForScanCode(quint32 nativeScanCode)
{
    for (const CodePair& pair : scanCodes)
        if (pair.from == nativeScanCode)
            return pair.to;
    return std::nullopt;
}

std::optional<quint16> KeyPress::keyCodeForQtKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier)
        for (const KeyPair& pair : keypadKeys)
            if (pair.qtKey == qtKey)
                return pair.to;
    for (const KeyPair& pair : qtKeys)
        if (pair.qtKey == qtKey)
            return pair.to;
    return std::nullopt;
}

quint64 KeyPress::modifierFlagsFor(Qt::KeyboardModifiers modifiers, quint32 nativeModifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ModifierFlag::shift;
    if (modifiers & Qt::ControlModifier)
        flags |= ModifierFlag::command;
    if (modifiers & Qt::MetaModifier)
        flags |= ModifierFlag::control;
    if (modifiers & Qt::AltModifier)
        flags |= ModifierFlag::option;
    if (modifiers & Qt::KeypadModifier)
        flags |= ModifierFlag::numericPad;
    if (nativeModifiers & xLockMask)
        flags |= ModifierFlag::capsLock;
    return flags;
}

std::optional<KeyPress> KeyPress::from(const QKeyEvent& event)
{
    std::optional<quint16> code;
    // The numeric pad is read through Qt's key, which knows the Num Lock state.
    if (!(event.modifiers() & Qt::KeypadModifier))
        code = keyCodeForScanCode(event.nativeScanCode());
    if (!code)
        code = keyCodeForQtKey(event.key(), event.modifiers());
    if (!code)
        return std::nullopt;
    // Native modifiers only mean X state bits when the event came from the
    // window system (it then carries a scan code).
    const quint32 native = event.nativeScanCode() != 0 ? event.nativeModifiers() : 0;
    return KeyPress{*code, modifierFlagsFor(event.modifiers(), native), KeyBinding::character(*code)};
}

} // namespace vesperon
