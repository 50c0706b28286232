#pragma once

#include <Platform/Settings/SettingKey.h>

// The welcome guide's user defaults.
namespace vesperon::WelcomeKeys {

// Whether the operator has seen the welcome guide; the About page clears it.
inline const SettingKey<bool> seen("hasSeenWelcome", false);

} // namespace vesperon::WelcomeKeys
