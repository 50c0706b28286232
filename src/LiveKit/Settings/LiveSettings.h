#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesperon::LiveSettings {

// The live controller's user defaults, kept in the program's one QSettings
// under the keys of LiveSettingKeys.h. Main thread.
// A change reads back at once and is written off the main thread (a slider
// sets the crossfade many times a second); one that cannot be stored is
// logged and read as before, while this run keeps what was chosen.

// The stored output mode's raw text, none when nothing is stored.
std::optional<QString> outputMode();
void setOutputMode(const QString& raw);

// The stored crossfade length when it is a whole number, taken into the
// slider's range; none when missing or of another kind.
std::optional<int> transitionTenths();
void setTransitionTenths(int tenths);

// The stored broadcast look as its JSON bytes; none when nothing is stored.
std::optional<QByteArray> broadcastStyle();
void setBroadcastStyle(const QByteArray& json);

} // namespace vesperon::LiveSettings
