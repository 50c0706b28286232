/*
 * Stands in for the views and the sleep blocker that the output code drives, keeping what they are
 * handed instead of drawing or blocking. The factory passes one log to the views it makes; a view
 * enters itself in the log's list when built and leaves it when destroyed, so a test finds the
 * live views there and reads their public fields. Calls from different views land in one list,
 * which keeps their order relative to each other. The log and the counts are held by raw pointer
 * and must outlive the objects that use them.
 */
#pragma once

#include <OutputKit/Outputs/AudienceDisplayView.h>
#include <OutputKit/Media/FrameRelay.h>
#include <OutputKit/Outputs/OutputViewFactory.h>
#include <OutputKit/Stage/StageDisplayView.h>
#include <Platform/Desktop/DisplaySleepBlocker.h>

#include <QQuickItem>
#include <QStringList>

#include <memory>

namespace vesperon::test {

// Shared by the recorders of one test: the calls in order, as "audience 7
// apply", "share apply", "stage 3 content", "audio 7 on".
struct ViewLog {
    // Holds only calls whose methods append to it; the plain setters leave their trace in the
    // view's fields alone.
    QStringList calls;
    // Live views in the order they were made. The pointers are not owned and vanish from the list
    // with their views.
    QList<class RecordingAudienceView*> audiences;
    QList<class RecordingStageView*> stages;
};

// Setters store and getters give back the fields. The media calls are only logged: a pause does
// not change playing, so a test sets playing, position, cue, audio and playable itself.
class RecordingAudienceView final : public AudienceDisplayView {
public:
    // The name stays "share" until setDisplayID gives a number, so a view without a display logs
    // under that name.
    RecordingAudienceView(ViewLog* log, const SlideTheme& theme, QString name = QStringLiteral("share"))
        : name(std::move(name)), currentTheme(theme), m_log(log)
    {
        m_log->audiences.append(this);
    }
    ~RecordingAudienceView() override { m_log->audiences.removeAll(this); }

    QQuickItem* item() override { return &m_item; }
    void apply(const OutputState& state, bool animated) override
    {
        m_log->calls.append(name + QStringLiteral(" apply"));
        lastState = state;
        lastAnimated = animated;
        // Must follow the storing of lastState, from which the caption is worked out.
        showCaption();
        // Kept from the moment of the apply, so a test can tell whether the relay already had its
        // player then; asking the relay later would show only its present one.
        relayPlayerAtApply = relay ? relay->player() : nullptr;
        ++applies;
    }
    SlideTheme theme() const override { return currentTheme; }
    void setTheme(const SlideTheme& theme) override
    {
        // Setting an equal theme leaves redraws alone, so the count shows real changes of theme.
        if (theme == currentTheme)
            return;
        currentTheme = theme;
        ++redraws;
    }
    void setDisplayID(std::optional<quint32> id) override
    {
        // Id 7 makes later log entries start with "audience 7". Clearing the id leaves the last
        // name in place.
        displayID = id;
        if (id)
            name = QStringLiteral("audience %1").arg(*id);
    }
    void setCrossfadeDuration(double seconds) override { crossfade = seconds; }
    void setAudioOutputDeviceUID(const std::optional<QString>& uid) override { deviceUID = uid; }
    bool isAudioOutput() const override { return audioOutput; }
    void setAudioOutput(bool on) override
    {
        // Logged even when the value stays the same, so repeated calls show up in the log.
        audioOutput = on;
        m_log->calls.append(name + (on ? QStringLiteral(" audio on") : QStringLiteral(" audio off")));
    }
    void setShowsEscapeControl(bool shows) override { escapeControl = shows; }
    void pauseBackground() override
    {
        ++pauses;
        m_log->calls.append(name + QStringLiteral(" pause"));
    }
    void tearDownBackgroundMedia() override { ++teardowns; }
    void setCaptionOutput(CaptionOutput output) override
    {
        // The policy takes the kind of output as well as the state, so the band is worked out
        // again from the last state.
        captionOutput = output;
        showCaption();
    }
    QString captionBand() const override { return caption; }
    void setLogoImage(const QImage& image) override { logo = image; }
    std::optional<LiveOutputs::PlaybackPosition> playbackPosition() const override { return position; }
    bool isPlaying() const override { return playing; }
    QMediaPlayer* frameSourcePlayer() const override { return framePlayer; }
    void setFrameRelay(std::shared_ptr<FrameRelay> given) override { relay = std::move(given); }
    // MARK: media transport
    void resumeMedia() override { m_log->calls.append(name + QStringLiteral(" resume")); }
    void restartMedia() override { m_log->calls.append(name + QStringLiteral(" restart")); }
    void seekMedia(double seconds) override { m_log->calls.append(name + QStringLiteral(" seek %1").arg(seconds)); }
    void setMediaMuted(bool muted) override
    {
        m_log->calls.append(name + (muted ? QStringLiteral(" mute") : QStringLiteral(" unmute")));
    }
    void setMediaVolume(double volume) override
    {
        m_log->calls.append(name + QStringLiteral(" volume %1").arg(volume));
    }
    void setMediaFit(MediaCue::Fit fit) override
    {
        m_log->calls.append(name + QStringLiteral(" fit %1").arg(int(fit)));
    }
    std::optional<MediaCue> mediaCue() const override { return cue; }
    std::optional<AudioState> audioState() const override { return audio; }
    bool hasPlayableMedia() const override { return playable; }
    double stillPixelSize() const override { return pixelSize; }

    QString name;
    CaptionOutput captionOutput = CaptionOutput::audienceDisplay;
    // The band as the policy gives it for the last state.
    QString caption;
    QImage logo;
    SlideTheme currentTheme;
    OutputState lastState;
    bool lastAnimated = false;
    int applies = 0;
    int redraws = 0;
    std::optional<quint32> displayID;
    // Negative until a duration is set, which tells "never set" from a set duration of 0.
    double crossfade = -1;
    std::optional<QString> deviceUID;
    bool audioOutput = false;
    bool escapeControl = false;
    int pauses = 0;
    int teardowns = 0;
    std::optional<LiveOutputs::PlaybackPosition> position;
    bool playing = false;
    QMediaPlayer* framePlayer = nullptr;
    std::shared_ptr<FrameRelay> relay;
    QMediaPlayer* relayPlayerAtApply = nullptr;
    std::optional<MediaCue> cue;
    std::optional<AudioState> audio;
    bool playable = false;
    double pixelSize = 3840;

private:
    // Called whenever the state or the kind of output changes, but logs only when the resulting
    // words differ. Counting the " caption " entries therefore counts changes; clearing a caption
    // logs an entry with nothing after the last space.
    void showCaption()
    {
        const QString text = CaptionPolicy::shown(lastState, captionOutput).text;
        if (text == caption)
            return;
        caption = text;
        m_log->calls.append(name + QStringLiteral(" caption ") + text);
    }

    ViewLog* m_log;
    // Held by value, so the pointer from item() is valid only as long as the view.
    QQuickItem m_item;
};

// Tells being shown a feed from having to redraw: shows counts every feed, redraws only those
// whose content differs from the one before.
class RecordingStageView final : public StageDisplayView {
public:
    explicit RecordingStageView(ViewLog* log) : m_log(log) { m_log->stages.append(this); }
    ~RecordingStageView() override { m_log->stages.removeAll(this); }

    QQuickItem* item() override { return &m_item; }
    void show(const StageFeed& value) override
    {
        ++shows;
        // Compared before content is overwritten below; after that the two would be equal and no
        // change would be seen. The first feed is compared with a default StageContent.
        const bool contentChanged = value.content() != content;
        lastFeed = value;
        content = value.content();
        clock = value.clock;
        showsCapture = value.showsCapture;
        layout = value.layout;
        if (!contentChanged)
            return;
        ++redraws;
        m_log->calls.append(QStringLiteral("stage content"));
    }
    // Refers to the view's own copy, which the next show overwrites.
    const StageFeed& feed() const override { return lastFeed; }
    void setFrameRelay(const std::shared_ptr<FrameRelay>& given) override { relay = given; }
    void setEscapeButtonEnabled(bool enabled) override { escapeButton = enabled; }

    StageFeed lastFeed;
    StageContent content;
    ClockState clock;
    bool showsCapture = false;
    StageLayout layout;
    std::shared_ptr<FrameRelay> relay;
    bool escapeButton = false;
    int redraws = 0;
    int shows = 0;

private:
    ViewLog* m_log;
    QQuickItem m_item;
};

class RecordingViewFactory final : public OutputViewFactory {
public:
    explicit RecordingViewFactory(ViewLog* log) : m_log(log) {}
    // The caller owns the view; the test reaches it through the log's audiences.
    std::unique_ptr<AudienceDisplayView> makeAudienceView(const SlideTheme& theme) override
    {
        return std::make_unique<RecordingAudienceView>(m_log, theme);
    }
    std::unique_ptr<StageDisplayView> makeStageView() override { return std::make_unique<RecordingStageView>(m_log); }

private:
    ViewLog* m_log;
};

// Counts what it is asked; holding twice holds once, as the real one.
class CountingSleepBlocker final : public DisplaySleepBlocker {
public:
    // Kept outside the blocker because the blocker is handed over to the code under test, while
    // the test goes on reading the counts.
    struct Counts {
        int holds = 0;
        int releases = 0;
        bool held = false;
        QString reason;
    };
    explicit CountingSleepBlocker(Counts* counts) : m_counts(counts) {}
    void hold(const QString& reason) override
    {
        // A second hold keeps the first reason. Hold, hold, release, release ends with holds 1 and
        // releases 1.
        if (m_counts->held)
            return;
        m_counts->held = true;
        m_counts->reason = reason;
        ++m_counts->holds;
    }
    void release() override
    {
        if (!m_counts->held)
            return;
        m_counts->held = false;
        ++m_counts->releases;
    }
    bool isHeld() const override { return m_counts->held; }

private:
    Counts* m_counts;
};

} // namespace vesperon::test
