#pragma once

#include <RenderKit/Outputs/OutputHealth.h>
#include <RenderKit/Outputs/PlaybackReading.h>
#include <RenderKit/Outputs/SystemLoad.h>

#include <QString>

#include <optional>

namespace vesperon {

// What the status card shows of the two meter readings, as pure rules so that
// the thresholds can be checked without drawing. Any thread.
namespace StatusFigures {

// The frames figure's grade: only a reading with a declared rate above 1 and
// frames that arrived is graded, against 70 % and 90 % of that rate.
OutputHealth framesLevel(const std::optional<PlaybackReading>& reading);
// "—" without a reading, else the measured frames per second, whole.
QString framesText(const std::optional<PlaybackReading>& reading);
QString cpuText(double cpuFraction);
// The source's rate against the display's, the prompt to start the output,
// or nothing.
std::optional<QString> frameRateNote(const std::optional<PlaybackReading>& reading, bool hasLiveOutput);
QString memoryText(std::uint64_t memoryBytes);
// The bar's filled width in a track `available` wide, never below 5.
double memoryBarWidth(const SystemLoad& load, double available);

} // namespace StatusFigures
} // namespace vesperon
