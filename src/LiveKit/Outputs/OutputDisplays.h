#pragma once

#include "OutputConfiguration.h"

#include <QList>

#include <functional>

namespace vesperon {

// The output windows on the displays, as the live controller's roles open and
// close them. The callbacks are raised by the outputs on the main thread; the
// live controller installs them at construction. Main thread only.
class OutputDisplays {
public:
    virtual ~OutputDisplays() = default;

    // Stores the display's configuration, replacing any earlier one, and opens,
    // refreshes or closes its window to match.
    virtual void configure(const OutputConfiguration& configuration) = 0;
    virtual void removeOutput(quint32 displayID) = 0;
    // Closes every display window and forgets every configuration.
    virtual void removeAllOutputs() = 0;
    virtual bool hasOpenOutputs() const = 0;
    // The connected displays, primary first.
    virtual QList<AvailableScreen> availableScreens() const = 0;

    // The main thread answered again after the watchdog gave the pointer back.
    std::function<void()> onMainThreadRecovered;
    std::function<void(quint32 displayID)> onRequestStop;
    // The window manager closed the display's window (Alt+F4, the task bar);
    // the window stays until the display's output is removed.
    std::function<void(quint32 displayID)> onWindowClosed;
    std::function<void()> onScreensChanged;
    // Display windows that outlived an earlier run of the program (it was
    // killed; the outputs went on) are open now, each with the configuration
    // it shows. The roles take them over as they are. Raised at most once,
    // when the outputs first answer, before any picture of this run is shown.
    std::function<void(const QList<OutputConfiguration>& windows)> onOutputsAdopted;
    // Whether the outputs have yet to say which windows an earlier run left
    // open: until they do, a display configured here would replace such a
    // window instead of being taken over. Outputs in the program never have
    // any; an output host says so in its first welcome.
    virtual bool awaitsEarlierWindows() const { return false; }
    // awaitsEarlierWindows() turned false, after any onOutputsAdopted.
    std::function<void()> onEarlierWindowsKnown;
};

} // namespace vesperon
