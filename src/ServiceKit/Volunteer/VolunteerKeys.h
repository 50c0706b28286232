#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QString>

// Volunteer mode's user defaults.
namespace vesperon::VolunteerKeys {

inline const SettingKey<bool> isOn("volunteerMode.isOn", false);
// The PIN's salted digest (an older version kept the PIN itself).
inline const SettingKey<QString> pin("volunteerMode.pin", QString());

} // namespace vesperon::VolunteerKeys
