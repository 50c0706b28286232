#pragma once

#include <RenderKit/Captions/CaptionPriority.h>
#include <RenderKit/Clock/ClockState.h>
#include <RenderKit/Clock/MessageState.h>

#include <SongKit/Values/MediaCue.h>
#include <SongKit/Model/SongTypes.h>

#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vesperon {

// What every output shows at one moment. The live controller builds a fresh
// record for each change of the live picture; every audience, share, mirror
// and stage view receives the same record and decides from the derived
// properties below what to draw, so that all outputs agree on what blackout,
// clearing and a shown notice mean. A value: a copy carries its own flags,
// cues, clock and notice; the two slides are immutable snapshots taken when
// they went on air, shared by every copy of the record and never changed, so
// a record may be copied and handed to any thread without copying a slide.
struct OutputState {
    std::shared_ptr<const Slide> slide;
    // The space the slides were made for; each output scales it.
    QSizeF documentSize{1920, 1080};
    std::shared_ptr<const Slide> nextSlide;
    std::optional<MediaCue> backgroundMedia;
    std::optional<MediaCue> foregroundMedia;
    bool showsCapture = false;
    bool showsWebPage = false;
    bool isBlack = false;
    // The slide text is cleared; media stay.
    bool isCleared = false;
    bool showsLogo = false;
    ClockState clock;
    MessageState message;
    // The live sermon caption as the operator typed it ("" for none), which
    // of it and the slide text wins on the caption-only outputs, and whether
    // the audience displays show it in their caption band.
    QString liveCaption;
    CaptionPriority captionPriority = CaptionPriority::slide;
    bool captionsOnAudience = false;
    // Counts the logo pictures handed to the outputs: a record with a new
    // generation follows a new picture, so a view that drew the old one draws again.
    quint64 logoGeneration = 0;

    // The record with every field at the value above: nothing on air.
    static const OutputState empty;

    // Every field equal, the slides compared by identity.
    bool operator==(const OutputState&) const = default;

    bool drawsAnything() const { return !isBlack; }
    bool drawsSlideText() const { return !isBlack && !isCleared && slide; }
    bool drawsBackground() const { return !isBlack && backgroundMedia.has_value(); }
    bool drawsForeground() const { return !isBlack && foregroundMedia.has_value(); }
    bool drawsCapture() const { return !isBlack && !isCleared && showsCapture; }
    bool drawsWebPage() const { return !isBlack && !isCleared && showsWebPage; }
    // A visible, non-blank notice meant for the audience, unless the picture is black.
    bool drawsMessage() const;
    // The trimmed notice for the stage displays, or ""; blackout does not affect it.
    QString stageMessage() const;
    // The cue the media transport controls act on: the foreground, else the background.
    std::optional<MediaCue> transportMedia() const;

    std::optional<QUrl> backgroundURL() const;
    // Nothing removes the background; a URL replaces the whole cue with
    // MediaCue::background(url), dropping any earlier mute, volume, fit or end setting.
    void setBackgroundURL(const std::optional<QUrl>& url);

    // Each is called on the new record with the previous one.
    // Neither draws slide text, or both draw slides of the same uuid and
    // content, compared field by field.
    bool showsSameSlide(const OutputState& previous) const;
    bool hasSameBackground(const OutputState& previous) const;
    bool hasSameForeground(const OutputState& previous) const;
};

} // namespace vesperon
