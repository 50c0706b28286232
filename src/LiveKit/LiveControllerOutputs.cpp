/*
 * Spreads the output calls over six keepers: m_roles for the screens and stage layouts, m_options
 * for windows, NDI, readings and audio, and one each for the crossfade, the text template, the
 * thumbnail generation and the published state. Callers see a single object and need not know
 * which part answers. Subscribers reach StatePublisher through subscribe(), and published() gives
 * the state on demand. None of the setters publishes anything itself, so a new setting that must
 * reach subscribers needs that step in the part that keeps it.
 */
#include "LiveController.h"

#include "Crossfade.h"
#include "LiveOutputRoles.h"
#include "OutputOptions.h"
#include "SlideTemplate.h"
#include "StatePublisher.h"
#include "ThumbnailGeneration.h"

#include <utility>

namespace vesperon {

// The outputs, their options and the picture: the controller's face, handed to the part that keeps it.

std::optional<quint32> LiveController::activeScreenID() const
{
    // An empty optional means no screen holds this role. An ID of 0 would still be a value, so
    // test has_value() and not the number.
    return m_roles->activeScreenID();
}

std::optional<quint32> LiveController::stageScreenID() const
{
    return m_roles->stageScreenID();
}

std::optional<quint32> LiveController::broadcastScreenID() const
{
    return m_roles->broadcastScreenID();
}

bool LiveController::hasLiveOutput() const
{
    return m_roles->hasLiveOutput();
}

bool LiveController::hasOpenOutputs() const
{
    return m_roles->hasOpenOutputs();
}

// Returns a list by value, so the caller may keep or sort it, but must ask again to learn of
// screens added or removed since.
QList<AvailableScreen> LiveController::availableScreens() const
{
    return m_roles->availableScreens();
}

void LiveController::startAudienceOutput(quint32 displayID)
{
    m_roles->startAudienceOutput(displayID);
}

void LiveController::stopAudienceOutput()
{
    m_roles->stopAudienceOutput();
}

void LiveController::startStageOutput(quint32 displayID)
{
    m_roles->startStageOutput(displayID);
}

void LiveController::stopStageOutput()
{
    m_roles->stopStageOutput();
}

void LiveController::startBroadcastOutput(quint32 displayID)
{
    m_roles->startBroadcastOutput(displayID);
}

void LiveController::stopBroadcastOutput()
{
    m_roles->stopBroadcastOutput();
}

void LiveController::stopAllOutputs()
{
    m_roles->stopAllOutputs();
}

const StageLayout& LiveController::stageLayout() const
{
    return m_roles->stageLayout();
}

void LiveController::setStageLayout(const StageLayout& layout)
{
    m_roles->setStageLayout(layout);
}

const std::optional<StageLayout>& LiveController::stagePictureLayout() const
{
    return m_roles->stagePictureLayout();
}

// Separate from setStageLayout(): this layout is optional, and std::nullopt takes it away without
// a call that changes the main stage layout.
void LiveController::setStagePictureLayout(const std::optional<StageLayout>& layout)
{
    m_roles->setStagePictureLayout(layout);
}

LiveOutputRoles::SessionDisplays LiveController::sessionDisplays() const
{
    return m_roles->sessionDisplays();
}

bool LiveController::showsShareWindow() const
{
    return m_options->showsShareWindow();
}

void LiveController::setShowsShareWindow(bool shows)
{
    m_options->setShowsShareWindow(shows);
}

bool LiveController::showsBroadcastWindow() const
{
    return m_options->showsBroadcastWindow();
}

void LiveController::setShowsBroadcastWindow(bool shows)
{
    m_options->setShowsBroadcastWindow(shows);
}

bool LiveController::sendsNDI() const
{
    return m_options->sendsNDI();
}

// Carries no on or off argument, so two calls in a row ask for two flips. A caller wanting a
// certain state compares sendsNDI() first.
void LiveController::toggleNDI()
{
    m_options->toggleNDI();
}

const std::optional<NDIError>& LiveController::ndiProblem() const
{
    return m_options->ndiProblem();
}

void LiveController::setNDIProblem(const std::optional<NDIError>& problem)
{
    m_options->setNDIProblem(problem);
}

const BroadcastStyle& LiveController::broadcastStyle() const
{
    return m_options->broadcastStyle();
}

void LiveController::setBroadcastStyle(const BroadcastStyle& style)
{
    m_options->setBroadcastStyle(style);
}

bool LiveController::measuresPlayback() const
{
    return m_options->measuresPlayback();
}

void LiveController::setMeasuresPlayback(bool measures)
{
    m_options->setMeasuresPlayback(measures);
}

const std::optional<PlaybackReading>& LiveController::playbackReading() const
{
    return m_options->playbackReading();
}

// An incoming reading may be std::nullopt, which is passed on and not dropped, so an earlier
// reading can be replaced by none.
void LiveController::receivePlaybackReading(const std::optional<PlaybackReading>& reading)
{
    m_options->receivePlaybackReading(reading);
}

const SystemLoad& LiveController::systemLoad() const
{
    return m_options->systemLoad();
}

void LiveController::receiveSystemLoad(const SystemLoad& load)
{
    m_options->receiveSystemLoad(load);
}

const std::optional<QString>& LiveController::audioOutputDeviceUID() const
{
    return m_options->audioOutputDeviceUID();
}

void LiveController::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    m_options->setAudioOutputDeviceUID(uid);
}

// The raw pointer passes no ownership by its type. musicPlayer() reads it back from the same
// options object, under the name audio().
void LiveController::setMusicPlayer(AudioEngine* player)
{
    m_options->setMusicPlayer(player);
}

AudioEngine* LiveController::musicPlayer() const
{
    return m_options->audio();
}

int LiveController::crossfadeTenths() const
{
    return m_crossfade->tenths();
}

// Counts whole tenths in an int, which avoids rounding: 15 is handed on as 15, with no conversion
// to a fraction here.
void LiveController::setCrossfadeTenths(int tenths)
{
    m_crossfade->setTenths(tenths);
}

const std::optional<TextTemplate>& LiveController::textTemplate() const
{
    return m_template->textTemplate();
}

void LiveController::setTextTemplate(const std::optional<TextTemplate>& value)
{
    m_template->setTemplate(value);
}

quint64 LiveController::thumbnailGeneration() const
{
    return m_thumbnails->generation();
}

// Gives a reference to the publisher's shared pointer. Copy the pointer to hold on to one state:
// the copy keeps that OutputState alive after the publisher moves to another, and the const type
// stops holders from changing what others read.
const std::shared_ptr<const OutputState>& LiveController::published() const
{
    return m_publisher->published();
}

// The context object goes along with the subscriber, which is moved because it is taken by value.
void LiveController::subscribe(QObject* context, StatePublisher::Subscriber subscriber)
{
    m_publisher->subscribe(context, std::move(subscriber));
}

// Assigns straight to a public member instead of calling a setter. There is room for one callback,
// so a second call replaces the first, and an empty function removes it.
void LiveController::setOnLiveOutputEnded(std::function<void()> callback)
{
    m_roles->onLiveOutputEnded = std::move(callback);
}

} // namespace vesperon
