#pragma once

#include <LiveKit/Outputs/LiveOutputRoles.h>

#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Broadcast/NDIError.h>
#include <RenderKit/Outputs/PlaybackReading.h>
#include <RenderKit/Outputs/SystemLoad.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

class AudioEngine;
class OutputOptions;

// The outputs as the live controller offers them: which display carries the
// audience, stage and broadcast outputs, the stage layout, and the operator's
// output options (share and broadcast windows, NDI, the broadcast look, the
// meters and the sound device). Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LiveOutputsFace {
public:
    using SessionDisplays = LiveOutputRoles::SessionDisplays;

    // Which display carries the audience, stage and broadcast outputs, and the
    // stage layout; rolesChanged() tells of every change.
    std::optional<quint32> activeScreenID() const;
    std::optional<quint32> stageScreenID() const;
    std::optional<quint32> broadcastScreenID() const;
    bool hasLiveOutput() const;
    bool hasOpenOutputs() const;
    QList<AvailableScreen> availableScreens() const;
    void startAudienceOutput(quint32 displayID);
    void stopAudienceOutput();
    void startStageOutput(quint32 displayID);
    void stopStageOutput();
    void startBroadcastOutput(quint32 displayID);
    void stopBroadcastOutput();
    void stopAllOutputs();
    const StageLayout& stageLayout() const;
    void setStageLayout(const StageLayout& layout);
    const std::optional<StageLayout>& stagePictureLayout() const;
    void setStagePictureLayout(const std::optional<StageLayout>& layout);
    SessionDisplays sessionDisplays() const;
    // The outputs have yet to say which windows an earlier run left open,
    // which the roles take over; earlierOutputsKnown() ends it.
    bool awaitsEarlierOutputs() const;

    // The operator's output options: share and broadcast windows, NDI, the
    // broadcast look, the meters and the sound device.
    bool showsShareWindow() const;
    void setShowsShareWindow(bool shows);
    bool showsBroadcastWindow() const;
    void setShowsBroadcastWindow(bool shows);
    bool sendsNDI() const;
    void toggleNDI();
    const std::optional<NDIError>& ndiProblem() const;
    void setNDIProblem(const std::optional<NDIError>& problem);
    const BroadcastStyle& broadcastStyle() const;
    void setBroadcastStyle(const BroadcastStyle& style);
    bool measuresPlayback() const;
    void setMeasuresPlayback(bool measures);
    const std::optional<PlaybackReading>& playbackReading() const;
    void receivePlaybackReading(const std::optional<PlaybackReading>& reading);
    const SystemLoad& systemLoad() const;
    void receiveSystemLoad(const SystemLoad& load);
    const std::optional<QString>& audioOutputDeviceUID() const;
    void setAudioOutputDeviceUID(const std::optional<QString>& uid);
    void setMusicPlayer(AudioEngine* player);
    AudioEngine* musicPlayer() const;

    // Told when the last display output ended by itself (a display went away).
    void setOnLiveOutputEnded(std::function<void()> callback);

protected:
    ~LiveOutputsFace() = default;

    // The parts that keep the feature, owned by the live controller.
    virtual LiveOutputRoles& rolesPart() const = 0;
    virtual OutputOptions& optionsPart() const = 0;
};

} // namespace vesperon
