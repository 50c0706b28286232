#pragma once

#include "CaptionEvent.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// The contract of a transcriber: one caption run's speech, from the chosen
// microphone to Korean text events. Made fresh for every run, started once,
// stopped once (a second stop, or a stop of one that never started, does
// nothing).
//
// Threads: start and stop are called on the main thread and never block it;
// every callback may come from any thread, and the caller carries it to its
// own thread. `started` is called exactly once: with no error once audio is
// flowing, or with the error that ended the start (a CaptionError for every
// failure the operator should read; any other exception is a fault of its own).
class SermonTranscribing {
public:
    using Downloading = std::function<void(double fraction)>;
    using Events = std::function<void(const CaptionEvent& event)>;
    using Started = std::function<void(std::exception_ptr error)>;

    virtual ~SermonTranscribing() = default;

    virtual void start(const std::optional<QString>& deviceUID, Downloading downloading, Events events,
                       Started started) = 0;
    // `stopped` is called, from any thread, once the last results have been
    // delivered through the events callback.
    virtual void stop(std::function<void()> stopped = {}) = 0;
};

using SermonTranscriberPtr = std::shared_ptr<SermonTranscribing>;

} // namespace vesperon
