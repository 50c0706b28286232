#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QString>

// The general settings' user defaults (SettingsStore); the audio output
// device's key is the media side's (MediaKeys).
namespace vesperon::GeneralKeys {

// The logo picture's local path; empty or missing: no logo.
inline const SettingKey<QString> logoPath("logoPath", QString());
// Retired: the appearance choice of an earlier version, removed when found.
inline const SettingKey<QString> retiredTheme("theme", QString());

} // namespace vesperon::GeneralKeys
