/*
 * Passes the calls about the picture to four separate parts: the crossfade, the text template, the
 * thumbnails and the publisher of output states. Nothing is kept here.
 */
#include "LivePictureFace.h"

#include "Crossfade.h"
#include <LiveKit/Templates/SlideTemplate.h>
#include "StatePublisher.h"
#include <LiveKit/SlideGrid/ThumbnailGeneration.h>

#include <utility>

namespace vesperon {

int LivePictureFace::crossfadeTenths() const
{
    return crossfadePart().tenths();
}

// The part clamps the length, so crossfadeTenths() may return another number than the one given.
void LivePictureFace::setCrossfadeTenths(int tenths)
{
    crossfadePart().setTenths(tenths);
}

const std::optional<TextTemplate>& LivePictureFace::textTemplate() const
{
    return templatePart().textTemplate();
}

void LivePictureFace::setTextTemplate(const std::optional<TextTemplate>& value)
{
    templatePart().setTemplate(value);
}

quint64 LivePictureFace::thumbnailGeneration() const
{
    return thumbnailsPart().generation();
}

const std::shared_ptr<const OutputState>& LivePictureFace::published() const
{
    return publisherPart().published();
}

void LivePictureFace::subscribe(QObject* context, StatePublisher::Subscriber subscriber)
{
    // The subscriber was taken by value, so it is moved on rather than copied a second time.
    publisherPart().subscribe(context, std::move(subscriber));
}

const QString& LivePictureFace::pictureRefusal() const
{
    return publisherPart().pictureRefusal();
}

} // namespace vesperon
