#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QString>
#include <QStringList>

// The media side's user defaults.
namespace vesperon::MediaKeys {

// The chosen audio output device's identifier; missing: the system default.
inline const SettingKey<QString> audioOutputDeviceUID("audioOutputDeviceUID", QString());
// The folders linked into the media library, as local paths.
inline const SettingKey<QStringList> linkedFolders("linkedMediaFolders", QStringList());
// Retired: an earlier version's folder list, removed when found.
inline const SettingKey<QStringList> retiredFolders("mediaFolders", QStringList());
// The media root chosen in place of the default folder; empty: the default.
inline const SettingKey<QString> mediaRoot("quorelMediaRoot", QString());

} // namespace vesperon::MediaKeys
