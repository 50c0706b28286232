#pragma once

#include <SongKit/Values/MediaCue.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// The words and rules of the media transport: the time texts, when the
// remaining time turns urgent, the labels of the end behaviours and fits, and
// which controls the output lock refuses. Pure functions; any thread.
namespace TransportText {

// "-" and the timecode of what is left, never below zero.
QString remainingText(double durationSeconds, double currentSeconds);
// Orange: the length is known and at most ten seconds are left.
bool remainingIsUrgent(double durationSeconds, double currentSeconds);
QString elapsedText(double currentSeconds);
// The scrub bar runs over 0 … max(1, length) and only with a known length.
double scrubMaximum(double durationSeconds);
bool scrubEnabled(double durationSeconds);

QString endBehaviorLabel(MediaCue::EndBehavior behavior);
QString fitLabel(MediaCue::Fit fit);
// In menu order.
QList<MediaCue::EndBehavior> endBehaviors();
QList<MediaCue::Fit> fits();

// The file name of the cue on air; empty without one.
QString fileName(const std::optional<MediaCue>& cue);
QString muteTooltip(bool isMuted);

enum class Control { restart, playPause, seek, mute, volume, endBehavior, fit, endForeground, clearBackground };
// Only taking a medium off air is refused while the output is locked; the
// playback controls act on what is on air without changing it.
bool refusedWhileLocked(Control control);

} // namespace TransportText
} // namespace vesperon
