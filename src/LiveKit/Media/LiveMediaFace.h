#pragma once

#include <LiveKit/Media/MediaOnAir.h>

#include <MediaKit/MediaBin/MediaItem.h>
#include <SongKit/Values/MediaCue.h>

#include <QString>

#include <optional>

namespace vesperon {

class MediaSettings;

// Media on air and staged as the live controller offers them: putting media
// on air and taking it off, the transport's reading and the operator's
// adjustments. Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LiveMediaFace {
public:
    using MediaLayer = MediaOnAir::Layer;

    // Media on air and staged, the transport's reading and the operator's
    // adjustments. Putting media on air honours the output lock; the adjustments
    // act on the foreground medium while one is on air, else on the background.
    void setMediaSettings(MediaSettings* settings);
    void setBackground(const MediaItem& item);
    void stageBackground(const MediaItem& item);
    void stageMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    void showMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    void clearMediaUnlessLocked(MediaLayer layer);
    const std::optional<MediaCue>& backgroundMedia() const;
    const std::optional<MediaCue>& foregroundMedia() const;
    const std::optional<MediaCue>& stagedBackground() const;
    const std::optional<MediaCue>& stagedMedia() const;
    std::optional<MediaCue> mediaOnAir() const;
    bool mediaOnAirIsVideo() const;
    bool relocateMedia(const MediaRelocation& relocation);
    double mediaCurrentTime() const;
    double mediaDuration() const;
    bool isMediaPlaying() const;
    const QString& mediaRefusal() const;
    void togglePlayPause();
    void toggleMute();
    void setMediaVolume(double volume);
    void seekMedia(double seconds);
    void restartMedia();
    bool mediaIsMuted() const;
    double mediaVolume() const;
    void setForegroundEndBehavior(MediaCue::EndBehavior behavior);
    void setMediaFit(MediaCue::Fit fit);

protected:
    ~LiveMediaFace() = default;

    // The part that keeps the feature, owned by the live controller.
    virtual MediaOnAir& mediaPart() const = 0;
};

} // namespace vesperon
