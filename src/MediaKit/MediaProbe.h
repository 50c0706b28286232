#pragma once

#include <SongKit/Values/MediaFacts.h>
#include <SongKit/Values/MediaProber.h>

#include <QUrl>

#include <memory>
#include <optional>

namespace vesperon {

// The program's one reader of media headers: pixel size, format or codec,
// duration, frame rate and rotation, read without playing the file and
// without an event loop. Pictures are read with Qt's image reader, everything
// else with FFmpeg's libavformat, which may open local files only. FFmpeg's
// logging is left as the process has it. FFmpeg sits in a module loaded on the
// first probe of a video or audio file (ContainerProbeModule); when it cannot
// be loaded, such files read as unreadable and the log says why, once.
//
// Any thread; every call opens the file anew and blocks while reading it, so
// callers on the main thread keep to files they know are small or cached.
namespace MediaProbe {

// Chooses the reader by the lower-cased extension: picture extensions of
// MediaCue go to the image reader, all others to libavformat. Empty facts for
// a missing, unreadable or non-local file.
MediaFacts probe(const QUrl& url);

// The playing time in seconds when finite and greater than 0; none for
// pictures (the file is not opened), missing, damaged and empty files.
// Reads no more of the file than the duration needs.
std::optional<double> duration(const QUrl& url);

// This probe as the song layer's prober.
std::shared_ptr<const MediaProber> prober();

// Installs this probe as the prober the song layer asks (MediaProbing).
void install();

} // namespace MediaProbe
} // namespace vesperon
