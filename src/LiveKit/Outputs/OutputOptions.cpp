#include "OutputOptions.h"

#include <LiveKit/LiveKitLog.h>
#include <LiveKit/Settings/LiveSettings.h>
#include "OutputFeeds.h"
#include "OutputTransport.h"

#include <MediaKit/Audio/AudioEngine.h>

namespace vesperon {

OutputOptions::OutputOptions(OutputFeeds& feeds, OutputTransport& transport, LiveChanges& changes,
                             std::function<SlideTheme()> shareTheme)
    : m_feeds(feeds), m_transport(transport), m_changes(changes), m_shareTheme(std::move(shareTheme))
{
    if (const std::optional<QByteArray> stored = LiveSettings::broadcastStyle()) {
        // Data that does not decode is ignored: the standard look stays.
        if (const std::optional<BroadcastStyle> style = BroadcastStyle::fromJson(*stored))
            setBroadcastStyle(*style);
        else
            qCInfo(lcLiveKit) << "stored broadcast style ignored:" << *stored;
    }

    // The ports raise these on the main thread; the destructor removes them,
    // so a call queued behind it finds none to run.
    m_feeds.onShareWindowClosed = [this] { handleWindowClosed(ClosableWindow::share); };
    m_feeds.onBroadcastWindowClosed = [this] { handleWindowClosed(ClosableWindow::broadcast); };
    m_feeds.onNDIFailed = [this](const NDIError& error) { handleNDIFailure(error); };
    m_transport.onPlaybackReading = [this](const std::optional<PlaybackReading>& reading) {
        receivePlaybackReading(reading);
    };
}

OutputOptions::~OutputOptions()
{
    m_feeds.onShareWindowClosed = nullptr;
    m_feeds.onBroadcastWindowClosed = nullptr;
    m_feeds.onNDIFailed = nullptr;
    m_transport.onPlaybackReading = nullptr;
}

// MARK: share and broadcast windows

void OutputOptions::setShowsShareWindow(bool shows)
{
    if (m_showsShareWindow == shows)
        return;
    const LiveChanges::Settle settle(m_changes);
    m_showsShareWindow = shows;
    m_changes.changed(outputOptionsGroup);
    if (shows)
        m_feeds.showShareWindow(m_shareTheme ? m_shareTheme() : SlideTheme::sanctuary());
    else
        m_feeds.hideShareWindow();
}

void OutputOptions::setShowsBroadcastWindow(bool shows)
{
    if (m_showsBroadcastWindow == shows)
        return;
    const LiveChanges::Settle settle(m_changes);
    m_showsBroadcastWindow = shows;
    m_changes.changed(outputOptionsGroup);
    if (shows)
        m_feeds.showBroadcastWindow(m_broadcastStyle);
    else
        m_feeds.hideBroadcastWindow();
}

void OutputOptions::handleWindowClosed(ClosableWindow window)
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

void OutputOptions::toggleNDI()
{
    const LiveChanges::Settle settle(m_changes);
    if (m_sendsNDI) {
        m_feeds.stopNDI();
        m_changes.assign(m_sendsNDI, false, outputOptionsGroup);
        return;
    }
    // An earlier problem stays shown until the operator dismisses it.
    if (const std::optional<NDIError> error = m_feeds.startNDI(m_broadcastStyle)) {
        qCWarning(lcLiveKit) << "NDI did not start:" << error->message() << error->detail();
        setNDIProblem(error);
        return;
    }
    m_changes.assign(m_sendsNDI, true, outputOptionsGroup);
}

void OutputOptions::setNDIProblem(const std::optional<NDIError>& problem)
{
    m_changes.assign(m_ndiProblem, problem, outputOptionsGroup);
}

void OutputOptions::handleNDIFailure(const NDIError& error)
{
    // The outputs have dropped the failed sender already: nothing to stop.
    const LiveChanges::Settle settle(m_changes);
    m_changes.assign(m_sendsNDI, false, outputOptionsGroup);
    setNDIProblem(error);
}

// MARK: broadcast look

void OutputOptions::setBroadcastStyle(const BroadcastStyle& style)
{
    if (m_broadcastStyle == style)
        return;
    const LiveChanges::Settle settle(m_changes);
    m_broadcastStyle = style;
    m_changes.changed(outputOptionsGroup);
    LiveSettings::setBroadcastStyle(style.toJson());
    m_feeds.setBroadcastStyle(style);
}

// MARK: meters

void OutputOptions::setMeasuresPlayback(bool measures)
{
    const LiveChanges::Settle settle(m_changes);
    // Applied also when unchanged: the outputs decide whether anything restarts.
    m_transport.setMeasuresPlayback(measures);
    m_changes.assign(m_measuresPlayback, measures, metersGroup);
    if (!measures)
        m_changes.assign(m_playbackReading, std::optional<PlaybackReading>(), metersGroup);
}

void OutputOptions::receivePlaybackReading(const std::optional<PlaybackReading>& reading)
{
    // A reading that was already on its way when the meter stopped is stale;
    // none means the measurement ended, and its last reading goes with it.
    if (reading && !m_measuresPlayback)
        return;
    // A number that is not a number compares unequal, so it counts as a change.
    m_changes.assign(m_playbackReading, reading, metersGroup);
}

void OutputOptions::receiveSystemLoad(const SystemLoad& load)
{
    m_changes.assign(m_systemLoad, load, metersGroup);
}

// MARK: sound

void OutputOptions::setAudioOutputDeviceUID(const std::optional<QString>& uid)
{
    const LiveChanges::Settle settle(m_changes);
    if (m_audioOutputDeviceUID != uid) {
        m_audioOutputDeviceUID = uid;
        m_changes.changed(outputOptionsGroup);
        m_changes.changed(audioDeviceGroup);
    }
    // Both are routed also when unchanged, so a device plugged back in is taken up again.
    if (m_musicPlayer)
        m_musicPlayer->setOutputDeviceUID(uid);
    m_transport.setAudioOutputDeviceUID(uid);
}

} // namespace vesperon
