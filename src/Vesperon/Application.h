#pragma once

namespace vesperon {

// Builds the application object and runs the event loop until the program quits.
int runApplication(int argc, char* argv[]);

} // namespace vesperon
