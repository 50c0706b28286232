#pragma once

#include <SongKit/Values/MediaCue.h>

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace vesperon {

class LiveController;

// The transport of the video on air, under the monitors: remaining and
// elapsed time, the scrub bar, restart, play/pause, mute and volume, the end
// behaviour of a foreground video, the fit, and "종료" for the foreground
// video; when the outputs refused to play the medium on air, why. It reads the live controller's copy of the playback
// time and keeps no state; only "종료" is refused by the output lock (inside the controller). Main thread only.
class MediaTransportBar : public QWidget {
    Q_OBJECT

public:
    // The playback commands of the outputs. A command left empty leaves its
    // control disabled.
    struct Playback {
        std::function<void(double seconds)> seek;
        std::function<void()> restart;
        std::function<void()> togglePlayback;
        std::function<void()> toggleMute;
        std::function<void(double volume)> setVolume;
        std::function<void(MediaCue::EndBehavior behavior)> setForegroundEndBehavior;
        std::function<void(MediaCue::Fit fit)> setFit;
        // Muted and full volume without a playing cue.
        std::function<bool()> isMuted;
        std::function<double()> volume;
    };

    explicit MediaTransportBar(LiveController& live, QWidget* parent = nullptr);

    void setPlayback(Playback playback);
    // Redraws from the controller and the playback answers.
    void refresh();

private:
    void buildMenus();

    LiveController& m_live;
    Playback m_playback;
    QLabel* m_endLabel = nullptr;
    QLabel* m_refusal = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_elapsed = nullptr;
    QSlider* m_scrub = nullptr;
    QToolButton* m_restart = nullptr;
    QToolButton* m_playPause = nullptr;
    QToolButton* m_mute = nullptr;
    QSlider* m_volume = nullptr;
    QLabel* m_backgroundLoop = nullptr;
    QToolButton* m_endMenu = nullptr;
    QToolButton* m_fitMenu = nullptr;
    QPushButton* m_end = nullptr;
    bool m_refreshing = false;
};

// While a video is on air but no audience view plays it yet: its file name,
// "송출을 시작하면 재생됩니다" and "배경 지우기". Main thread only.
class VideoWaitingRow : public QWidget {
    Q_OBJECT

public:
    explicit VideoWaitingRow(LiveController& live, QWidget* parent = nullptr);
    void refresh();

private:
    LiveController& m_live;
    QLabel* m_name = nullptr;
};

} // namespace vesperon
