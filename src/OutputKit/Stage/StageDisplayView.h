#pragma once

#include "StageFeed.h"

#include <functional>
#include <memory>

class QQuickItem;

namespace vesperon {

class FrameRelay;

// What the output window controller asks of a stage monitor view: it is shown
// one StageFeed per change of the state on air (layout, panels, notes, notice,
// clock and capture together, never one by one) and redraws only when what it
// draws changed. Main thread only.
class StageDisplayView {
public:
    virtual ~StageDisplayView() = default;

    virtual QQuickItem* item() = 0;
    virtual void show(const StageFeed& feed) = 0;
    // The feed last shown.
    virtual const StageFeed& feed() const = 0;
    // The video the audience output plays, shown while nothing else is current.
    virtual void setFrameRelay(const std::shared_ptr<FrameRelay>& relay) = 0;
    virtual void setEscapeButtonEnabled(bool enabled) = 0;

    std::function<void()> onRequestStop;
};

} // namespace vesperon
