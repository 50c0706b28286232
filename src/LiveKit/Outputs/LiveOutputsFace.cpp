/*
 * Passes each call on to one of two parts and returns its answer unchanged. Displays and stage
 * layouts go to rolesPart(); windows, NDI, the broadcast look, meters and sound go to
 * optionsPart(). Both accessors are pure virtual, so calls need a fully constructed derived object
 * whose parts are alive. They are const yet return mutable references, which lets getters and
 * setters share them. Getters that return a reference expose the part's own storage, so a later
 * setter can change what the caller sees; copy the value to keep it.
 */
#include "LiveOutputsFace.h"

#include "LiveOutputRoles.h"
#include "OutputOptions.h"

#include <utility>

namespace vesperon {

std::optional<quint32> LiveOutputsFace::activeScreenID() const
{
    return rolesPart().activeScreenID();
}

std::optional<quint32> LiveOutputsFace::stageScreenID() const
{
    return rolesPart().stageScreenID();
}

std::optional<quint32> LiveOutputsFace::broadcastScreenID() const
{
    return rolesPart().broadcastScreenID();
}

bool LiveOutputsFace::awaitsEarlierOutputs() const
{
    return rolesPart().awaitsEarlierWindows();
}

bool LiveOutputsFace::hasLiveOutput() const
{
    return rolesPart().hasLiveOutput();
}

bool LiveOutputsFace::hasOpenOutputs() const
{
    return rolesPart().hasOpenOutputs();
}

QList<AvailableScreen> LiveOutputsFace::availableScreens() const
{
    return rolesPart().availableScreens();
}

void LiveOutputsFace::startAudienceOutput(quint32 displayID)
{
    rolesPart().startAudienceOutput(displayID);
}

void LiveOutputsFace::stopAudienceOutput()
{
    rolesPart().stopAudienceOutput();
}

void LiveOutputsFace::startStageOutput(quint32 displayID)
{
    rolesPart().startStageOutput(displayID);
}

void LiveOutputsFace::stopStageOutput()
{
    rolesPart().stopStageOutput();
}

void LiveOutputsFace::startBroadcastOutput(quint32 displayID)
{
    rolesPart().startBroadcastOutput(displayID);
}

void LiveOutputsFace::stopBroadcastOutput()
{
    rolesPart().stopBroadcastOutput();
}

void LiveOutputsFace::stopAllOutputs()
{
    rolesPart().stopAllOutputs();
}

const StageLayout& LiveOutputsFace::stageLayout() const
{
    return rolesPart().stageLayout();
}

void LiveOutputsFace::setStageLayout(const StageLayout& layout)
{
    rolesPart().setStageLayout(layout);
}

const std::optional<StageLayout>& LiveOutputsFace::stagePictureLayout() const
{
    return rolesPart().stagePictureLayout();
}

void LiveOutputsFace::setStagePictureLayout(const std::optional<StageLayout>& layout)
{
    rolesPart().setStagePictureLayout(layout);
}

// The return type is qualified because the class's SessionDisplays alias is not yet in scope at
// this point.
LiveOutputRoles::SessionDisplays LiveOutputsFace::sessionDisplays() const
{
    return rolesPart().sessionDisplays();
}

bool LiveOutputsFace::showsShareWindow() const
{
    return optionsPart().showsShareWindow();
}

// The flag changes before the window port is called. A window the user closes comes back through
// the same setter in the part, so a following false returns early.
void LiveOutputsFace::setShowsShareWindow(bool shows)
{
    optionsPart().setShowsShareWindow(shows);
}

bool LiveOutputsFace::showsBroadcastWindow() const
{
    return optionsPart().showsBroadcastWindow();
}

void LiveOutputsFace::setShowsBroadcastWindow(bool shows)
{
    optionsPart().setShowsBroadcastWindow(shows);
}

bool LiveOutputsFace::sendsNDI() const
{
    return optionsPart().sendsNDI();
}

// With sending off and a start that returns an error, sendsNDI() stays false and ndiProblem()
// holds that error.
void LiveOutputsFace::toggleNDI()
{
    optionsPart().toggleNDI();
}

const std::optional<NDIError>& LiveOutputsFace::ndiProblem() const
{
    return optionsPart().ndiProblem();
}

void LiveOutputsFace::setNDIProblem(const std::optional<NDIError>& problem)
{
    optionsPart().setNDIProblem(problem);
}

const BroadcastStyle& LiveOutputsFace::broadcastStyle() const
{
    return optionsPart().broadcastStyle();
}

void LiveOutputsFace::setBroadcastStyle(const BroadcastStyle& style)
{
    optionsPart().setBroadcastStyle(style);
}

bool LiveOutputsFace::measuresPlayback() const
{
    return optionsPart().measuresPlayback();
}

// Switching off also clears the last reading.
void LiveOutputsFace::setMeasuresPlayback(bool measures)
{
    optionsPart().setMeasuresPlayback(measures);
}

const std::optional<PlaybackReading>& LiveOutputsFace::playbackReading() const
{
    return optionsPart().playbackReading();
}

// A reading that arrives while the meter is off is dropped, but none is accepted even then.
void LiveOutputsFace::receivePlaybackReading(const std::optional<PlaybackReading>& reading)
{
    optionsPart().receivePlaybackReading(reading);
}

const SystemLoad& LiveOutputsFace::systemLoad() const
{
    return optionsPart().systemLoad();
}

void LiveOutputsFace::receiveSystemLoad(const SystemLoad& load)
{
    optionsPart().receiveSystemLoad(load);
}

const std::optional<QString>& LiveOutputsFace::audioOutputDeviceUID() const
{
    return optionsPart().audioOutputDeviceUID();
}

// Choosing the same device again is not announced, yet it is still routed to the player and the
// outputs.
void LiveOutputsFace::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    optionsPart().setAudioOutputDeviceUID(uid);
}

// The pointer is kept without ownership and used when the sound device is set, so the player must
// outlive that use.
void LiveOutputsFace::setMusicPlayer(AudioEngine* player)
{
    optionsPart().setMusicPlayer(player);
}

AudioEngine* LiveOutputsFace::musicPlayer() const
{
    return optionsPart().audio();
}

void LiveOutputsFace::setOnLiveOutputEnded(std::function<void()> callback)
{
    // Assigns the roles' callback directly: a second call replaces the first, and an empty
    // function removes it.
    rolesPart().onLiveOutputEnded = std::move(callback);
}

} // namespace vesperon
