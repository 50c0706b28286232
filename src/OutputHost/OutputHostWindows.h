#pragma once

#include "OutputHostServer.h"

namespace vesperon {

class OutputWindowController;
class SteppedAnimationDriver;

// The output host's view of the program's own output window controller: what
// the server needs of it beyond the four ports (its audience windows, their
// composed pictures, the open windows' roles and configurations, the web
// page's reload, the mirror's still sizes, the window capture, the web
// page's snapshots and how long the slide being drawn has taken).
// Main thread.
namespace OutputHostWindows {

// The controller outlives the answer's functions. With a clock (test mode),
// steps move it on; without one they do nothing.
OutputHostServer::Windows of(OutputWindowController& controller, SteppedAnimationDriver* clock);

} // namespace OutputHostWindows
} // namespace vesperon
