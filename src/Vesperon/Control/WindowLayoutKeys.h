#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QByteArray>

// Where the operator left the dividers of the windows' splits
// (QSplitter::saveState bytes); each split is named after its key.
namespace vesperon::WindowLayoutKeys {

inline const SettingKey<QByteArray> sidebar("quorel.sidebar", QByteArray());
inline const SettingKey<QByteArray> gridAndMedia("quorel.gridAndMedia", QByteArray());
inline const SettingKey<QByteArray> columns("quorel.columns", QByteArray());
inline const SettingKey<QByteArray> editorColumns("quorel.editorColumns", QByteArray());

} // namespace vesperon::WindowLayoutKeys
