#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QUuid>

// The text templates' user defaults.
namespace vesperon::TemplateKeys {

// The active template's identifier (upper case, without braces); missing: none.
inline const SettingKey<QUuid> activeID("activeTemplateID", QUuid());

} // namespace vesperon::TemplateKeys
