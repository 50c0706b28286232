#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QUuid>

// The stage display's user defaults: the chosen layouts, by identifier
// (upper case, without braces); missing or unreadable: none chosen.
namespace vesperon::StageLayoutKeys {

inline const SettingKey<QUuid> selectedID("stageLayoutSelectedID", QUuid());
inline const SettingKey<QUuid> pictureSelectedID("stageLayoutPictureSelectedID", QUuid());

} // namespace vesperon::StageLayoutKeys
