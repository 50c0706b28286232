#pragma once

#include <RenderKit/Captions/CaptionPriority.h>

#include <QString>

namespace vesperon {

// Where the sermon caption goes: the one owner of what is on air, which
// chooses per output between the caption and the slide's words. The caption
// controller holds it without owning it. Main thread.
class CaptionSink {
public:
    virtual ~CaptionSink() = default;

    // The same text again changes nothing.
    virtual void setLiveCaption(const QString& text) = 0;
    virtual void setCaptionPriority(CaptionPriority priority) = 0;
    virtual void setCaptionsOnAudience(bool shows) = 0;
};

} // namespace vesperon
