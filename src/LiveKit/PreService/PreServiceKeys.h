#pragma once

#include "PreServiceController.h"

#include <Platform/Settings/SettingKey.h>

// The pre-service loop's and countdown's user defaults.
namespace vesperon::PreServiceKeys {

namespace detail {
// Far outside any sensible setting either way; keeps a stored number's sign
// without overflow, and the controller's own rules take it from there.
inline constexpr SettingRange<int> kAnyNumber{-1000000, 1000000};
} // namespace detail

// Seconds per picture of the loop.
inline const SettingKey<int> loopInterval("preService.loopInterval", 8, SettingRange<int>{5, 60});
inline const SettingKey<PreServiceController::CountdownMode>
    countdownMode("preService.countdownMode", PreServiceController::CountdownMode::time,
                  SettingWords<PreServiceController::CountdownMode>{
                      [](PreServiceController::CountdownMode mode) { return CountdownModes::table.word(mode); },
                      [](QStringView word) { return CountdownModes::table.fromWord(word); }});
inline const SettingKey<int> targetHour("preService.targetHour", 11, detail::kAnyNumber);
inline const SettingKey<int> targetMinute("preService.targetMinute", 0, detail::kAnyNumber);
inline const SettingKey<int> durationMinutes("preService.durationMinutes", 5, detail::kAnyNumber);
inline const SettingKey<bool> stopsLoopAtZero("preService.stopsLoopAtZero", true);

} // namespace vesperon::PreServiceKeys
