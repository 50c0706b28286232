#pragma once

#include <LiveKit/Control/LiveChanges.h>

#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Broadcast/NDIError.h>
#include <RenderKit/Outputs/PlaybackReading.h>
#include <RenderKit/Slides/SlideTheme.h>
#include <RenderKit/Outputs/SystemLoad.h>

#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

class AudioEngine;
class OutputFeeds;
class OutputTransport;

// The operator's output options beside the picture: the share and broadcast
// windows, the NDI source, the broadcast look, the meters and the sound
// device. None of them changes what is on air, so none consults the output
// lock or updates the outputs' picture. The window and NDI flags are not
// remembered (after a restart all are off); the broadcast look is stored
// under LiveKeys::broadcastStyle as the JSON of BroadcastStyle.
// Installs its callbacks on the ports and removes them when destroyed; a part
// of the live controller, on the main thread.
class OutputOptions {
public:
    // shareTheme gives the theme a share window opens with.
    OutputOptions(OutputFeeds& feeds, OutputTransport& transport, LiveChanges& changes,
                  std::function<SlideTheme()> shareTheme);
    ~OutputOptions();
    OutputOptions(const OutputOptions&) = delete;
    OutputOptions& operator=(const OutputOptions&) = delete;

    bool showsShareWindow() const { return m_showsShareWindow; }
    // A change opens (with the share theme) or closes the share window; the
    // same value does nothing.
    void setShowsShareWindow(bool shows);
    bool showsBroadcastWindow() const { return m_showsBroadcastWindow; }
    // A change opens (with the current broadcast look) or closes the broadcast
    // window; the same value does nothing.
    void setShowsBroadcastWindow(bool shows);
    enum class ClosableWindow { share, broadcast };
    // The user closed that window: its flag goes off, closing it on the program's side too.
    void handleWindowClosed(ClosableWindow window);

    bool sendsNDI() const { return m_sendsNDI; }
    // Stops a running NDI source, else starts one with the current broadcast
    // look; a start that fails leaves sendsNDI off and the error in ndiProblem.
    void toggleNDI();
    // The last NDI failure, shown until the operator dismisses it (sets none).
    const std::optional<NDIError>& ndiProblem() const { return m_ndiProblem; }
    void setNDIProblem(const std::optional<NDIError>& problem);
    // A running sender failed: sendsNDI goes off and the error is kept.
    void handleNDIFailure(const NDIError& error);

    const BroadcastStyle& broadcastStyle() const { return m_broadcastStyle; }
    // A different look is stored and restyles the broadcast displays, the
    // broadcast window and NDI; the same look does nothing.
    void setBroadcastStyle(const BroadcastStyle& style);

    // Runs the playback meter; the live controller keeps it on exactly while
    // a display window is open. Every assignment reaches the outputs.
    bool measuresPlayback() const { return m_measuresPlayback; }
    void setMeasuresPlayback(bool measures);
    // The meter's last reading; none while it is off.
    const std::optional<PlaybackReading>& playbackReading() const { return m_playbackReading; }
    void receivePlaybackReading(const std::optional<PlaybackReading>& reading);
    const SystemLoad& systemLoad() const { return m_systemLoad; }
    // The system-load meter's readings; only a different one is announced.
    void receiveSystemLoad(const SystemLoad& load);

    // The device of music and video sound; none is the system default.
    const std::optional<QString>& audioOutputDeviceUID() const { return m_audioOutputDeviceUID; }
    // Routes the music player (when handed one) and the audience views' video sound.
    void setAudioOutputDeviceUID(const std::optional<QString>& uid);
    // The one music player, made and owned by the application, which hands it
    // over once; none before that (and in tests that need no music).
    void setMusicPlayer(AudioEngine* player) { m_musicPlayer = player; }
    AudioEngine* audio() const { return m_musicPlayer; }

private:
    OutputFeeds& m_feeds;
    OutputTransport& m_transport;
    LiveChanges& m_changes;
    std::function<SlideTheme()> m_shareTheme;

    bool m_showsShareWindow = false;
    bool m_showsBroadcastWindow = false;
    bool m_sendsNDI = false;
    std::optional<NDIError> m_ndiProblem;
    BroadcastStyle m_broadcastStyle;
    bool m_measuresPlayback = false;
    std::optional<PlaybackReading> m_playbackReading;
    SystemLoad m_systemLoad;
    std::optional<QString> m_audioOutputDeviceUID;
    AudioEngine* m_musicPlayer = nullptr;
};

} // namespace vesperon
