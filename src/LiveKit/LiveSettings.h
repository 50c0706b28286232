#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesperon::LiveSettings {

// The live controller's user defaults, kept in the program's one QSettings
// under the keys "outputMode", "transitionTenths" and "broadcastStyle". Main thread.

// The stored output mode's raw text, none when nothing is stored.
std::optional<QString> outputMode();
void setOutputMode(const QString& raw);

// The stored crossfade length when it is a whole number; none when missing or
// of another kind.
std::optional<int> transitionTenths();
void setTransitionTenths(int tenths);

// The stored broadcast look as its JSON bytes; none when nothing is stored.
std::optional<QByteArray> broadcastStyle();
void setBroadcastStyle(const QByteArray& json);

} // namespace vesperon::LiveSettings
