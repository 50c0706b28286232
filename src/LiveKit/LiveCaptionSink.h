#pragma once

#include <CaptionKit/CaptionSink.h>

namespace vesperon {

class LiveController;

// The sermon caption's way onto the outputs: the live controller's own
// caption fields, so the caption goes out in the on-air state like every
// other change. Main thread.
class LiveCaptionSink : public CaptionSink {
public:
    explicit LiveCaptionSink(LiveController& live) : m_live(live) {}

    void setLiveCaption(const QString& text) override;
    void setCaptionPriority(CaptionPriority priority) override;
    void setCaptionsOnAudience(bool shows) override;

private:
    LiveController& m_live;
};

} // namespace vesperon
