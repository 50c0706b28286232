#pragma once

#include <LiveKit/Control/LiveChanges.h>

#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/MediaBin/MediaRelocation.h>
#include <SongKit/Values/MediaCue.h>

#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace vesperon {

class MediaSettings;
class OutputTransport;

// The media on air and staged: the background and foreground cues, the cues
// waiting for TAKE, the transport's reading of what plays and the operator's
// adjustments of it. Putting media on air, staging and clearing them are one
// output update each and honour the output lock where the operator acts; the
// adjustments act on the foreground medium while one is on air, else on the
// background, and none consults the lock. TAKE of staged cues stays with the
// live controller. A part of the live controller, on the main thread.
class MediaOnAir {
public:
    // What the part needs of the live controller that composes it.
    struct Hooks {
        // The owner's one output update; nothing inside a batch.
        std::function<void(bool animated)> pushOutput;
        // True, after recording the refusal, when the output lock forbids the operation.
        std::function<bool()> refusedByLock;
        // Runs changes so that the outputs get one update, animated, at the end.
        std::function<void(const std::function<void()>& changes)> batch;
        // Drops the staged blank, capture and page: a medium takes the whole preview.
        std::function<void()> dropOtherStaged;
        // Takes the slide text, the capture and the page off air and lifts
        // black; the live position stays, so showing the text again brings that slide back.
        std::function<void()> clearForMedia;
    };

    // Takes the transport's end-of-medium callback, and gives it back when it goes.
    MediaOnAir(OutputTransport& transport, LiveChanges& changes, Hooks hooks);
    ~MediaOnAir();
    MediaOnAir(const MediaOnAir&) = delete;
    MediaOnAir& operator=(const MediaOnAir&) = delete;

    // The remembered per-file settings cues start with; none keeps the defaults.
    void setMediaSettings(MediaSettings* settings) { m_mediaSettings = settings; }
    // The operator's media operations; each does nothing for an audio file.
    // On air at once as the looping background in place of any foreground
    // medium, prewarmed first as the staging paths do; refused while locked.
    void setBackground(const MediaItem& item);
    // Waits for TAKE (prewarmed now); the lock is not consulted.
    void stageBackground(const MediaItem& item);
    void stageMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    // The foreground medium on air over a cleared slide; refused while locked.
    void showMedia(const MediaItem& item, MediaCue::EndBehavior endBehavior);
    // A medium whose end behaviour asks for black ended: it goes off air.
    void handleMediaEndedBlack();
    // Takes the background or the foreground medium off air with a crossfade;
    // while the output is locked only the refusal is recorded.
    enum class Layer { background, foreground };
    void clearMediaUnlessLocked(Layer layer);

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
    // file, so the next session snapshot records where the files are now; a
    // cue whose file did not move keeps its address. One output update,
    // without animation. Always succeeds.
    bool relocate(const MediaRelocation& relocation);

    // Polls the transport exactly while a video is on air; the owner calls it
    // at every output update.
    void followOnAir();
    double mediaCurrentTime() const { return m_mediaCurrentTime; }
    double mediaDuration() const { return m_mediaDuration; }
    bool isMediaPlaying() const { return m_isMediaPlaying; }
    bool isTransportPolling() const { return m_transportPoll.isActive(); }
    // What the outputs said of the last medium they refused to play (the media
    // probe does not read its file as video or sound); empty once a medium of
    // another file goes on air. Observers hear of it with the transport.
    const QString& mediaRefusal() const { return m_mediaRefusal; }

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
    // A medium of another file is on its way: an earlier refusal no longer stands.
    void forgetRefusalUnlessSameFile(const std::optional<MediaCue>& before, const std::optional<MediaCue>& after);
    void pollTransport();

    OutputTransport& m_transport;
    LiveChanges& m_changes;
    Hooks m_hooks;
    MediaSettings* m_mediaSettings = nullptr;

    std::optional<MediaCue> m_backgroundMedia;
    std::optional<MediaCue> m_foregroundMedia;
    std::optional<MediaCue> m_stagedBackground;
    std::optional<MediaCue> m_stagedMedia;
    double m_mediaCurrentTime = 0;
    double m_mediaDuration = 0;
    bool m_isMediaPlaying = false;
    QString m_mediaRefusal;
    QTimer m_transportPoll;
};

} // namespace vesperon
