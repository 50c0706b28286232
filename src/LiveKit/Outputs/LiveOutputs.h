#pragma once

#include "OutputDisplays.h"
#include "OutputFeeds.h"
#include "OutputStateSink.h"
#include "OutputTransport.h"

#include <memory>

namespace vesperon {

// The ports the live controller drives the outputs through, one per concern.
// The controller shares ownership of them; one object may serve several ports
// (the output window controller serves all four). Each port is required.
struct LiveOutputs {
    using PlaybackPosition = OutputTransport::PlaybackPosition;

    std::shared_ptr<OutputStateSink> picture;
    std::shared_ptr<OutputDisplays> displays;
    std::shared_ptr<OutputTransport> transport;
    std::shared_ptr<OutputFeeds> feeds;

    bool isComplete() const { return picture && displays && transport && feeds; }

    // Every port served by the one object.
    template <typename T> static LiveOutputs of(const std::shared_ptr<T>& outputs)
    {
        return {outputs, outputs, outputs, outputs};
    }
    template <typename T> static LiveOutputs of(std::unique_ptr<T> outputs)
    {
        return of(std::shared_ptr<T>(std::move(outputs)));
    }
};

} // namespace vesperon
