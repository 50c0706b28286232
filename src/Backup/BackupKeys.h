#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QByteArray>
#include <QString>

// The backup's user defaults.
namespace vesperon::BackupKeys {

// The backup plan as JSON bytes (BackupPlan::toJson).
inline const SettingKey<QByteArray> plan("backupPlan", QByteArray());
// The OAuth client the operator entered for Google Drive.
inline const SettingKey<QString> clientID("backupClientID", QString());

} // namespace vesperon::BackupKeys
