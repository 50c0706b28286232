#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QString>

// The Liturgo import's user defaults.
namespace vesperon::LiturgoKeys {

// The service's address; missing: Liturgo::defaultAddress.
inline const SettingKey<QString> server("liturgoServer", QString());

} // namespace vesperon::LiturgoKeys
