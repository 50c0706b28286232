#pragma once

#include <LiveKit/Templates/SlideTemplate.h>
#include <LiveKit/Control/StatePublisher.h>

#include <RenderKit/Outputs/OutputState.h>

#include <memory>
#include <optional>

class QObject;

namespace vesperon {

class Crossfade;
class ThumbnailGeneration;

// What every output draws the picture with, as the live controller offers it:
// the crossfade, the text template, the thumbnails' generation, and the on-air
// record last handed to the outputs with its subscribers. Main thread.
// Stateless: the live controller derives from it and hands it the part
// that keeps the feature, so callers see one face and never the part.
class LivePictureFace {
public:
    using StateSubscriber = StatePublisher::Subscriber;

    // The crossfade between pictures, stored under "transitionTenths".
    int crossfadeTenths() const;
    void setCrossfadeTenths(int tenths);

    // The text template every output restyles slide text with.
    const std::optional<TextTemplate>& textTemplate() const;
    void setTextTemplate(const std::optional<TextTemplate>& value);

    // Raised whenever every slide thumbnail must be drawn again.
    quint64 thumbnailGeneration() const;

    // The on-air record last handed to the outputs, and its subscribers (the
    // program mirror, the monitors, the volunteer screen); a subscriber hears of
    // every later record while its context object lives.
    const std::shared_ptr<const OutputState>& published() const;
    void subscribe(QObject* context, StateSubscriber subscriber);
    // What the outputs cannot show of the pictures sent them, for the
    // operator; empty while they show them whole. Follows stateChanged.
    const QString& pictureRefusal() const;

protected:
    ~LivePictureFace() = default;

    // The parts that keep the feature, owned by the live controller.
    virtual Crossfade& crossfadePart() const = 0;
    virtual SlideTemplate& templatePart() const = 0;
    virtual ThumbnailGeneration& thumbnailsPart() const = 0;
    virtual StatePublisher& publisherPart() const = 0;
};

} // namespace vesperon
