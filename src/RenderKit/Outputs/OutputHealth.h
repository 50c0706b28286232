#pragma once

#include "PlaybackReading.h"
#include "SystemLoad.h"

#include <QString>

#include <optional>

namespace vesperon {

// One glance at whether the outputs keep up: the playback reading and the
// system load folded into three grades, ordered from good to bad. Pure
// functions; any thread.
enum class OutputHealth { fine = 0, watch = 1, trouble = 2 };

namespace OutputHealths {

QString label(OutputHealth health);
// The name of the symbol image shown with the grade.
QString symbol(OutputHealth health);

// Frames arriving below 70 % of the declared rate are trouble, below 90 % watch;
// no reading, no declared rate or no frames from a paused player say nothing
// (fine); no frames from a player that should be playing is trouble.
OutputHealth frames(const std::optional<PlaybackReading>& reading);
// From 0.9 trouble, from 0.7 watch.
OutputHealth cpu(double fraction);
OutputHealth thermal(ThermalState state);
// The worst of the three; memory does not count.
OutputHealth overall(const std::optional<PlaybackReading>& frames, const SystemLoad& load);

} // namespace OutputHealths
} // namespace vesperon
