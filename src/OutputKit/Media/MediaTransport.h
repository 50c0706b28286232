#pragma once

#include <OutputKit/Outputs/AudienceDisplayView.h>

#include <SongKit/Values/MediaCue.h>

#include <QList>
#include <QUrl>

#include <optional>

namespace vesperon {

// The operator's transport over the media on air, which may be playing in
// several views at once (one per audience display, plus the share view). Every
// command reaches every target view in the order given; every answer comes
// from the primary view, the one whose sound is heard.
//
// Mute, volume and fit act on what each view shows in front: the foreground
// medium while one is on air, else the background. (Acting on the hidden
// background instead would leave the clip the audience hears unchanged and
// would make the next unrelated output update see a changed clip and start it
// again from the beginning.)
//
// Holds the views for one call only: make one per command. Main thread.
class MediaTransport {
public:
    // targets: in command order; primary: the view that answers, none when there is none.
    MediaTransport(QList<AudienceDisplayView*> targets, AudienceDisplayView* primary);

    bool hasTarget() const { return !m_targets.isEmpty(); }
    void pause();
    // Views showing black stay paused.
    void resume();
    // From the start; views showing black are sought but not started.
    void restart();
    void seek(double seconds);
    void setMuted(bool muted);
    void setVolume(double volume);
    void setFit(MediaCue::Fit fit);

    // Without a primary view or medium: muted, full volume, fitted.
    bool isMuted() const;
    double volume() const;
    MediaCue::Fit fit() const;
    bool hasPlayableMedia() const;

    // The device-pixel sizes a still must be decoded at so that every target
    // (and the extra views, e.g. the program mirror) finds it ready; each size once.
    static QList<double> stillSizes(const QList<AudienceDisplayView*>& views);

private:
    std::optional<MediaCue> primaryCue() const;

    QList<AudienceDisplayView*> m_targets;
    AudienceDisplayView* m_primary = nullptr;
};

} // namespace vesperon
