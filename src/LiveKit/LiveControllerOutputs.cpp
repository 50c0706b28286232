// The live controller's output options: the share and broadcast windows, the
// NDI source, the broadcast look, the meters and the sound device. Kept apart
// from the on-air operations in LiveController.cpp, which they never touch.

#include "LiveController.h"

#include "LiveKitLog.h"
#include "LiveOutputRoles.h"
#include "LiveSettings.h"

#include <MediaKit/AudioEngine.h>

#include <QPointer>

namespace vesperon {

void LiveController::installOutputOptions()
{
    if (const std::optional<QByteArray> stored = LiveSettings::broadcastStyle()) {
        // Data that does not decode is ignored: the standard look stays.
        if (const std::optional<BroadcastStyle> style = BroadcastStyle::fromJson(*stored))
            setBroadcastStyle(*style);
        else
            qCInfo(lcLiveKit) << "stored broadcast style ignored:" << *stored;
    }

    // The outputs raise these on the main thread, possibly queued behind the
    // controller's destruction: a guarded pointer makes a late one do nothing.
    const QPointer<LiveController> self(this);
    m_outputs.feeds->onShareWindowClosed = [self] {
        if (self)
            self->handleWindowClosed(ClosableWindow::share);
    };
    m_outputs.feeds->onBroadcastWindowClosed = [self] {
        if (self)
            self->handleWindowClosed(ClosableWindow::broadcast);
    };
    m_outputs.feeds->onNDIFailed = [self](const NDIError& error) {
        if (self)
            self->handleNDIFailure(error);
    };
    m_outputs.transport->onPlaybackReading = [self](const std::optional<PlaybackReading>& reading) {
        if (self)
            self->receivePlaybackReading(reading);
    };

    // The playback meter runs exactly while a display window is open.
    connect(m_roles.get(), &LiveOutputRoles::rolesChanged, this, [this] {
        if (m_measuresPlayback != m_roles->hasLiveOutput())
            setMeasuresPlayback(m_roles->hasLiveOutput());
    });
}

void LiveController::uninstallOutputOptions()
{
    m_outputs.feeds->onShareWindowClosed = nullptr;
    m_outputs.feeds->onBroadcastWindowClosed = nullptr;
    m_outputs.feeds->onNDIFailed = nullptr;
    m_outputs.transport->onPlaybackReading = nullptr;
}

// MARK: share and broadcast windows

void LiveController::setShowsShareWindow(bool shows)
{
    if (m_showsShareWindow == shows)
        return;
    const Settle settle(*this);
    m_showsShareWindow = shows;
    changed(outputOptionsGroup);
    if (shows) {
        SlideTheme theme = SlideTheme::sanctuary();
        theme.textTemplate = m_template;
        m_outputs.feeds->showShareWindow(theme);
    } else {
        m_outputs.feeds->hideShareWindow();
    }
}

void LiveController::setShowsBroadcastWindow(bool shows)
{
    if (m_showsBroadcastWindow == shows)
        return;
    const Settle settle(*this);
    m_showsBroadcastWindow = shows;
    changed(outputOptionsGroup);
    if (shows)
        m_outputs.feeds->showBroadcastWindow(m_broadcastStyle);
    else
        m_outputs.feeds->hideBroadcastWindow();
}

void LiveController::handleWindowClosed(ClosableWindow window)
{
    // Hiding the window the user has just closed again does nothing more
    // than forget it; the flag must follow the window.
    switch (window) {
    case ClosableWindow::share:
        setShowsShareWindow(false);
        break;
    case ClosableWindow::broadcast:
        setShowsBroadcastWindow(false);
        break;
    }
}

// MARK: NDI

void LiveController::toggleNDI()
{
    const Settle settle(*this);
    if (m_sendsNDI) {
        m_outputs.feeds->stopNDI();
        assign(m_sendsNDI, false, outputOptionsGroup);
        return;
    }
    // An earlier problem stays shown until the operator dismisses it.
    if (const std::optional<NDIError> error = m_outputs.feeds->startNDI(m_broadcastStyle)) {
        qCWarning(lcLiveKit) << "NDI did not start:" << error->message() << error->detail();
        setNDIProblem(error);
        return;
    }
    assign(m_sendsNDI, true, outputOptionsGroup);
}

void LiveController::setNDIProblem(const std::optional<NDIError>& problem)
{
    const Settle settle(*this);
    assign(m_ndiProblem, problem, outputOptionsGroup);
}

void LiveController::handleNDIFailure(const NDIError& error)
{
    // The outputs have dropped the failed sender already: nothing to stop.
    const Settle settle(*this);
    assign(m_sendsNDI, false, outputOptionsGroup);
    setNDIProblem(error);
}

// MARK: broadcast look

void LiveController::setBroadcastStyle(const BroadcastStyle& style)
{
    if (m_broadcastStyle == style)
        return;
    const Settle settle(*this);
    m_broadcastStyle = style;
    changed(outputOptionsGroup);
    LiveSettings::setBroadcastStyle(style.toJson());
    m_outputs.feeds->setBroadcastStyle(style);
}

// MARK: meters

void LiveController::setMeasuresPlayback(bool measures)
{
    const Settle settle(*this);
    // Applied also when unchanged: the outputs decide whether anything restarts.
    m_outputs.transport->setMeasuresPlayback(measures);
    assign(m_measuresPlayback, measures, metersGroup);
    if (!measures)
        assign(m_playbackReading, std::optional<PlaybackReading>(), metersGroup);
}

void LiveController::receivePlaybackReading(const std::optional<PlaybackReading>& reading)
{
    // A reading that was already on its way when the meter stopped is stale;
    // none means the measurement ended, and its last reading goes with it.
    if (reading && !m_measuresPlayback)
        return;
    const Settle settle(*this);
    // A number that is not a number compares unequal, so it counts as a change.
    assign(m_playbackReading, reading, metersGroup);
}

void LiveController::receiveSystemLoad(const SystemLoad& load)
{
    const Settle settle(*this);
    assign(m_systemLoad, load, metersGroup);
}

// MARK: sound

void LiveController::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    const bool isOtherDevice = m_audioOutputDeviceUID != uid;
    {
        const Settle settle(*this);
        assign(m_audioOutputDeviceUID, uid, outputOptionsGroup);
        // Both are routed also when unchanged, so a device plugged back in is taken up again.
        if (m_musicPlayer)
            m_musicPlayer->setOutputDeviceUID(uid);
        m_outputs.transport->setAudioOutputDeviceUID(uid);
    }
    if (isOtherDevice)
        emit audioOutputDeviceChanged();
}

} // namespace vesperon
