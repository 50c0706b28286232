#pragma once

#include "AudioBackend.h"
#include <MediaKit/MediaBin/MediaItem.h>

#include <Platform/Core/EnumTable.h>
#include <Platform/Core/Error.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// The control window's music player: plays a queue of audio files one after
// another through one platform player at a time, with three repeat modes,
// volume fades in 50 ms steps on play and pause, and a chosen output device
// that falls back to the system default while it is absent (and says so in
// `outputDeviceMissing`). A file that cannot be played is reported through
// playbackFailed() and never left looking as if it played.
// Lives on the main thread; every method is called there.
class AudioEngine : public QObject {
    Q_OBJECT

public:
    enum class RepeatMode { off, one, all };

    // What the operator is told when a track cannot be played.
    class Error : public vesperon::Error {
    public:
        enum class Kind { cannotPlay };
        Error(Kind kind, QString itemName, QString reason);
        Kind kind() const { return m_kind; }
        const QString& itemName() const { return m_itemName; }
        // The platform's reason, for the log.
        const QString& reason() const { return m_reason; }
        QString description() const override;

    private:
        Kind m_kind;
        QString m_itemName;
        QString m_reason;
    };

    // Without a backend the engine plays through Qt Multimedia.
    explicit AudioEngine(std::unique_ptr<AudioBackend> backend = nullptr, QObject* parent = nullptr);
    ~AudioEngine() override;

    const QList<MediaItem>& queue() const { return m_queue; }
    std::optional<int> currentIndex() const { return m_currentIndex; }
    bool isPlaying() const { return m_isPlaying; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    RepeatMode repeatMode() const { return m_repeatMode; }
    double volume() const { return m_volume; }
    double fadeDuration() const { return m_fadeDuration; }
    const std::optional<QString>& outputDeviceUID() const { return m_outputDeviceUID; }
    bool outputDeviceMissing() const { return m_outputDeviceMissing; }

    std::optional<MediaItem> currentItem() const;
    double remainingTime() const;
    // True while a volume fade runs.
    bool isFading() const { return m_fade.has_value(); }

    // Takes effect at the next end of a track.
    void setRepeatMode(RepeatMode mode);
    // Clamped to 0...1. A fade towards the volume that is running ends at the new value.
    void setVolume(double volume);
    // Seconds; takes effect at the next fade. Zero, negative or non-finite means no fade.
    void setFadeDuration(double seconds);
    // None is the system default. Routes the player at once, also when unchanged,
    // so that a device plugged back in is taken up again.
    void setOutputDeviceUID(const std::optional<QString>& uid);

    // Replaces the queue with the audio items given, stops, and makes the entry
    // at `start` (clamped) current; never starts playback.
    void setQueue(const QList<MediaItem>& items, int start);
    void enqueue(const MediaItem& item);
    void removeFromQueue(int index);
    void clearQueue();

    void play(bool fadeIn);
    void pause(bool fadeOut);
    void togglePlayPause();
    void stop();
    void next();
    void previous();
    void seek(double seconds);

    // from + (to − from) × progress, progress clamped to 0...1: the curve of every fade.
    static double fadeLevel(double from, double to, double progress);
    // How many 50 ms steps a fade of this length takes: 1 below 0.1 s, else one
    // per whole 50 ms; 0 (no fade) for zero, negative or non-finite lengths.
    // Lengths beyond an hour are an hour.
    static int fadeSteps(double fadeSeconds);
    static constexpr int fadeStepMs = 50;
    static constexpr int timeSampleMs = 250;
    // previous() goes back a track only this early in the current one.
    static constexpr double restartThresholdSeconds = 3.0;

signals:
    void queueChanged();
    void currentIndexChanged();
    void isPlayingChanged();
    void currentTimeChanged();
    void durationChanged();
    void repeatModeChanged();
    void volumeChanged();
    void fadeDurationChanged();
    void outputDeviceUIDChanged();
    void outputDeviceMissingChanged();
    void playbackFailed(const vesperon::AudioEngine::Error& error);

private:
    struct Fade {
        double start = 0;
        double target = 0;
        // A fade in goes to the volume and follows it when it changes.
        bool followsVolume = false;
        int steps = 0;
        int done = 0;
        // The step from which `start` counts, moved when the target changes mid-way.
        int base = 0;
        std::function<void()> completion;
    };

    void loadCurrent(bool autoplay);
    void fade(double target, bool followsVolume, std::function<void()> completion);
    void fadeStep();
    void cancelFade();
    void applyOutputDevice();
    void releasePlayer();
    void sampleTime();
    void playerEnded();
    void playerFailed(const QString& reason);

    void setCurrentIndex(std::optional<int> index);
    void setIsPlaying(bool playing);
    void setCurrentTime(double seconds);
    void setDuration(double seconds);
    void setOutputDeviceMissing(bool missing);

    std::unique_ptr<AudioBackend> m_backend;
    QList<MediaItem> m_queue;
    std::optional<int> m_currentIndex;
    bool m_isPlaying = false;
    double m_currentTime = 0;
    double m_duration = 0;
    RepeatMode m_repeatMode = RepeatMode::off;
    double m_volume = 0.8;
    double m_fadeDuration = 2.0;
    std::optional<QString> m_outputDeviceUID;
    bool m_outputDeviceMissing = false;

    std::unique_ptr<AudioPlayer> m_player;
    QTimer m_timeSampler;
    QTimer m_fadeTimer;
    std::optional<Fade> m_fade;
    // Tracks that failed one after another; a queue where every track fails stops
    // instead of going round for ever.
    int m_failuresInARow = 0;
};

namespace RepeatModes {
// Labels: the picker's Korean text.
inline constexpr auto table = makeEnumTable<AudioEngine::RepeatMode>({
    {AudioEngine::RepeatMode::off, "off", "반복 없음"},
    {AudioEngine::RepeatMode::one, "one", "한 곡 반복"},
    {AudioEngine::RepeatMode::all, "all", "전체 반복"},
});
QString label(AudioEngine::RepeatMode mode);
const QList<AudioEngine::RepeatMode>& allCases();
} // namespace RepeatModes

} // namespace vesperon
