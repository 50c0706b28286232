#pragma once

#include "MediaSort.h"

#include <Platform/Settings/SettingKey.h>

#include <QString>

// The media bin's user defaults.
namespace vesperon::MediaBinKeys {

// The sort order's raw word ("custom", "name" …), kept as stored: the bin
// decides what an unknown word sorts by.
inline const SettingKey<QString> sort("mediaBinSort", MediaSorts::table.word(MediaSort::custom));
inline const SettingKey<bool> sortDescending("mediaBinSortDescending", false);

} // namespace vesperon::MediaBinKeys
