#pragma once

#include <Platform/Settings/SettingKey.h>

// The slide editor's user defaults.
namespace vesperon::EditorKeys {

inline const SettingKey<bool> showsGrid("editorShowsGrid", false);
inline const SettingKey<bool> showsRulers("editorShowsRulers", false);

} // namespace vesperon::EditorKeys
