#pragma once

#include "LiveChanges.h"

#include <MediaKit/MediaItem.h>
#include <MediaKit/MediaRelocation.h>
#include <SongKit/Values/MediaCue.h>

#include <QTimer>

#include <functional>
#include <optional>

namespace vesperon {

class MediaSettings;
class OutputTransport;

// The media on air and staged: the background and foreground cues, the cues
// waiting for TAKE, the transport's reading of what plays and the operator's
// adjustments of it. The adjustments act on the foreground medium while one
// is on air, else on the background, and none consults the output lock; the
// live controller decides when cues go on air and updates the outputs.
// A part of the live controller, on the main thread.
class MediaOnAir {
public:
    // pushOutput hands the outputs the current picture (the owner's one
    // output update); only an end-behaviour change asks for it.
    MediaOnAir(OutputTransport& transport, LiveChanges& changes, std::function<void(bool animated)> pushOutput);
    MediaOnAir(const MediaOnAir&) = delete;
    MediaOnAir& operator=(const MediaOnAir&) = delete;

    // The remembered per-file settings cues start with; none keeps the defaults.
    void setMediaSettings(MediaSettings* settings) { m_mediaSettings = settings; }
    // A looping background cue for the item, with its stored fit and mute.
    MediaCue backgroundCue(const MediaItem& item) const;
    MediaCue foregroundCue(const MediaItem& item, MediaCue::EndBehavior endBehavior) const;
    // The outputs read the file's duration and picture off the main thread
    // now, so that they find them ready when the cue goes on air.
    void prewarm(const QUrl& url);

    const std::optional<MediaCue>& backgroundMedia() const { return m_backgroundMedia; }
    const std::optional<MediaCue>& foregroundMedia() const { return m_foregroundMedia; }
    const std::optional<MediaCue>& stagedBackground() const { return m_stagedBackground; }
    const std::optional<MediaCue>& stagedMedia() const { return m_stagedMedia; }
    // They store without an output update.
    void setBackgroundMedia(const std::optional<MediaCue>& cue);
    void setForegroundMedia(const std::optional<MediaCue>& cue);
    void setStagedBackground(const std::optional<MediaCue>& cue);
    void setStagedMedia(const std::optional<MediaCue>& cue);
    bool hasForegroundMedia() const { return m_foregroundMedia.has_value(); }
    // The foreground, else the background.
    std::optional<MediaCue> mediaOnAir() const;
    bool mediaOnAirIsVideo() const;
    // A video on air that the outputs are playing.
    bool isVideoOnAir() const;

    // After the media folder moved, every cue on air and staged follows its
    // file; a cue whose file did not move keeps its address. No output update.
    void relocate(const MediaRelocation& relocation);

    // Polls the transport exactly while a video is on air; the owner calls it
    // at every output update.
    void followOnAir();
    double mediaCurrentTime() const { return m_mediaCurrentTime; }
    double mediaDuration() const { return m_mediaDuration; }
    bool isMediaPlaying() const { return m_isMediaPlaying; }
    bool isTransportPolling() const { return m_transportPoll.isActive(); }

    void togglePlayPause();
    // Remembered per file (with media settings); no output update.
    void toggleMute();
    // Not remembered: the next cue of the file starts at full volume.
    void setMediaVolume(double volume);
    // The position of what is heard and seen.
    void seekMedia(double seconds);
    void restartMedia();
    // What is heard now: muted and full volume without a view or medium.
    bool mediaIsMuted() const;
    double mediaVolume() const;
    // Only with a foreground medium on air; one output update.
    void setForegroundEndBehavior(MediaCue::EndBehavior behavior);
    // Remembered per file; the outputs change the cue in place, no output update.
    void setMediaFit(MediaCue::Fit fit);

private:
    void setMediaOnAir(const MediaCue& cue);
    void pollTransport();

    OutputTransport& m_transport;
    LiveChanges& m_changes;
    std::function<void(bool animated)> m_pushOutput;
    MediaSettings* m_mediaSettings = nullptr;

    std::optional<MediaCue> m_backgroundMedia;
    std::optional<MediaCue> m_foregroundMedia;
    std::optional<MediaCue> m_stagedBackground;
    std::optional<MediaCue> m_stagedMedia;
    double m_mediaCurrentTime = 0;
    double m_mediaDuration = 0;
    bool m_isMediaPlaying = false;
    QTimer m_transportPoll;
};

} // namespace vesperon
