#pragma once

#include <LiveKit/Outputs/LiveOutputs.h>
#include <RenderKit/Outputs/OutputState.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace vesperon::test {

// One recording fake per output port: each records what the live controller
// asks of it, so a test can count the pictures handed out, read the last one
// and follow the commands in order.

class RecordingStateSink : public OutputStateSink {
public:
    // One handed-out picture with its animation flag, kept by value so that entries for earlier
    // pictures stay readable after later ones arrive.
    struct Applied {
        OutputState state;
        bool animated = false;
    };

    // The picture is stored before the callback runs, so last() already returns it inside onApply,
    // and a picture applied from within the callback lands after this one.
    void apply(const OutputState& state, bool animated) override
    {
        applied.append({state, animated});
        if (onApply)
            onApply(state);
    }
    void operatorTakesOver() override { ++takeOvers; }
    void setCrossfadeDuration(double seconds) override { crossfadeSeconds.append(seconds); }
    void setTheme(const SlideTheme& theme) override { themes.append(theme); }
    void setLogo(const std::optional<QImage>& image) override { logos.append(image); }

    // Needs at least one applied picture, since QList::last() may not be called on an empty list.
    // The reference points into the list, so it holds only until the next apply() or clear().
    const OutputState& last() const { return applied.last().state; }

    QList<Applied> applied;
    // Called with each picture as it is taken, as an output that answers at once would.
    std::function<void(const OutputState& state)> onApply;
    // How often the pictures were said to be the operator's.
    int takeOvers = 0;
    // One entry per call, so a repeated value shows up as a second entry.
    QList<double> crossfadeSeconds;
    QList<SlideTheme> themes;
    // An empty entry is a call that took the logo away, so the size counts calls and not pictures.
    QList<std::optional<QImage>> logos;
};

class RecordingDisplays : public OutputDisplays {
public:
    void configure(const OutputConfiguration& configuration) override { configured.append(configuration); }
    // Removals are only noted: neither this nor removeAllOutputs() changes openOutputs or screens,
    // so a test that needs them to follow sets them itself.
    void removeOutput(quint32 displayID) override { removed.append(displayID); }
    void removeAllOutputs() override { ++removeAllCount; }
    bool hasOpenOutputs() const override { return openOutputs; }
    QList<AvailableScreen> availableScreens() const override { return screens; }
    bool awaitsEarlierWindows() const override { return awaitsEarlier; }
    // The outputs answer, as a host's first welcome does.
    void earlierWindowsKnown()
    {
        // The flag drops before the callback, so a listener that asks awaitsEarlierWindows() from
        // inside it is told false.
        awaitsEarlier = false;
        if (onEarlierWindowsKnown)
            onEarlierWindowsKnown();
    }

    QList<OutputConfiguration> configured;
    QList<quint32> removed;
    int removeAllCount = 0;
    QList<AvailableScreen> screens;
    bool openOutputs = false;
    // Starts false, so nothing is awaited by default. A test sets it first and later ends the wait
    // with earlierWindowsKnown().
    bool awaitsEarlier = false;
};

// Pause, resume, restart and seek leave only their words in the list. They do not touch playing or
// position, so a paused fake still reports whatever the test put there.
class RecordingTransport : public OutputTransport {
public:
    std::optional<PlaybackPosition> mediaPlaybackPosition() const override { return position; }
    bool isMediaPlaying() const override { return playing; }
    void prewarm(const QUrl& url) override { prewarmed.append(url); }
    bool hasPlaybackTarget() const override { return playbackTarget; }
    void pauseMedia() override { transport.append(QStringLiteral("pause")); }
    void resumeMedia() override { transport.append(QStringLiteral("resume")); }
    void restartMedia() override { transport.append(QStringLiteral("restart")); }
    // QString::arg formats the number without trailing zeros, so 12.0 is recorded as "seek 12".
    void seekMedia(double seconds) override { transport.append(QStringLiteral("seek %1").arg(seconds)); }
    void setMediaMuted(bool muted) override
    {
        // Kept besides the command text so that mediaIsMuted() answers with the latest setting.
        // Volume and fit work the same way.
        mutedFlag = muted;
        transport.append(muted ? QStringLiteral("mute") : QStringLiteral("unmute"));
    }
    void setMediaVolume(double volume) override
    {
        volumeLevel = volume;
        transport.append(QStringLiteral("volume %1").arg(volume));
    }
    void setMediaFit(MediaCue::Fit fit) override
    {
        fitMode = fit;
        // The entry carries the enumerator's integer, so reordering MediaCue::Fit changes the
        // strings that tests compare.
        transport.append(QStringLiteral("fit %1").arg(int(fit)));
    }
    bool mediaIsMuted() const override { return mutedFlag; }
    double mediaVolume() const override { return volumeLevel; }
    MediaCue::Fit mediaFit() const override { return fitMode; }
    bool isCapturing() const override { return capturing; }
    void pickCaptureWindow() override { ++picks; }
    void setMeasuresPlayback(bool measures) override { measuring.append(measures); }
    void setAudioOutputDeviceUID(const std::optional<QString>& uid) override { audioDevices.append(uid); }

    std::optional<PlaybackPosition> position;
    bool playing = false;
    QList<QUrl> prewarmed;
    // The transport commands in order: "pause", "seek 12.5", "mute", "fit 2" …
    QStringList transport;
    bool playbackTarget = false;
    // A fresh transport reports itself muted at full volume until a command or a test says
    // otherwise.
    bool mutedFlag = true;
    double volumeLevel = 1.0;
    MediaCue::Fit fitMode = MediaCue::Fit::fit;
    bool capturing = false;
    int picks = 0;
    QList<bool> measuring;
    QList<std::optional<QString>> audioDevices;
};

// Names and arguments go to separate lists whose indexes do not match: showShareWindow,
// showBroadcastWindow and startNDI in turn leave three calls, one share theme and two styles. The
// web page setters stay out of calls, so their order against the window calls is not recorded.
class RecordingFeeds : public OutputFeeds {
public:
    void showShareWindow(const SlideTheme& theme) override
    {
        calls.append(QStringLiteral("showShareWindow"));
        shareThemes.append(theme);
    }
    void hideShareWindow() override { calls.append(QStringLiteral("hideShareWindow")); }
    void showBroadcastWindow(const BroadcastStyle& style) override
    {
        calls.append(QStringLiteral("showBroadcastWindow"));
        styles.append(style);
    }
    void hideBroadcastWindow() override { calls.append(QStringLiteral("hideBroadcastWindow")); }
    void setBroadcastStyle(const BroadcastStyle& style) override
    {
        calls.append(QStringLiteral("setBroadcastStyle"));
        styles.append(style);
    }
    std::optional<NDIError> startNDI(const BroadcastStyle& style) override
    {
        calls.append(QStringLiteral("startNDI"));
        styles.append(style);
        return ndiStartResult;
    }
    void stopNDI() override { calls.append(QStringLiteral("stopNDI")); }
    void setWebPage(const std::optional<QUrl>& url) override { webPages.append(url); }
    void setWebPageSnapshotting(bool fast) override { snapshotting.append(fast); }

    // The window, NDI and style calls in order, by operation name.
    QStringList calls;
    QList<SlideTheme> shareThemes;
    // The style of each showBroadcastWindow, setBroadcastStyle and startNDI.
    QList<BroadcastStyle> styles;
    // Empty means that startNDI() reports no error. Once set, every start returns this error, and
    // the call and its style are recorded all the same.
    std::optional<NDIError> ndiStartResult;
    QList<std::optional<QUrl>> webPages;
    QList<bool> snapshotting;
};

// All four ports in one object, for tests that read across them.
class RecordingOutputs : public RecordingStateSink,
                         public RecordingDisplays,
                         public RecordingTransport,
                         public RecordingFeeds {};

} // namespace vesperon::test
