#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QByteArray>

// The key shortcuts' user defaults.
namespace vesperon::ShortcutKeys {

// The operator's own bindings as JSON bytes; missing: the defaults apply.
inline const SettingKey<QByteArray> bindings("shortcutBindings", QByteArray());

} // namespace vesperon::ShortcutKeys
