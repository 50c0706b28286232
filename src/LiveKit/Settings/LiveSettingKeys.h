#pragma once

#include <LiveKit/Control/Crossfade.h>

#include <Platform/Settings/SettingKey.h>

#include <QByteArray>
#include <QString>

// The live controller's user defaults. Their names and stored forms are what
// every earlier version wrote; changing one loses the operator's choice.
namespace vesperon::LiveKeys {

// The output mode's raw word ("direct", "previewProgram"); the controller
// decides what an unknown word means.
inline const SettingKey<QString> outputMode("outputMode", QString());

// The crossfade length in tenths of a second; a stored length outside the
// slider's range is taken to its nearest end.
inline const SettingKey<int> transitionTenths("transitionTenths", Crossfade::defaultTenths,
                                              SettingRange<int>{Crossfade::minTenths, Crossfade::maxTenths});

// The broadcast look as JSON bytes (text when the file was edited by hand).
inline const SettingKey<QByteArray> broadcastStyle("broadcastStyle", QByteArray());

} // namespace vesperon::LiveKeys
