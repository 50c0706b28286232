#pragma once

#include <LiveKit/Control/LiveChanges.h>

#include <CaptionKit/CaptionSink.h>

#include <functional>

namespace vesperon {

// The sermon caption on air: the caption typed live, which of it and the
// slide text the caption-only outputs show, and whether the audience displays
// show it in their caption band. The caption controller sends here, and each
// change goes out in the on-air state like every other; the same value again
// does nothing. The output lock is not consulted: captions follow the
// speaker, not the slides. A part of the live controller, on the main thread.
class LiveCaptionSink : public CaptionSink {
public:
    // pushOutput: the live controller's one output update.
    LiveCaptionSink(LiveChanges& changes, std::function<void(bool animated)> pushOutput);

    const QString& liveCaption() const { return m_liveCaption; }
    CaptionPriority captionPriority() const { return m_captionPriority; }
    bool captionsOnAudience() const { return m_captionsOnAudience; }

    void setLiveCaption(const QString& text) override;
    void setCaptionPriority(CaptionPriority priority) override;
    void setCaptionsOnAudience(bool shows) override;

private:
    template <typename T> void assignAndPush(T& field, const T& value)
    {
        if (field == value)
            return;
        const LiveChanges::Settle settle(m_changes);
        m_changes.assign(field, value, stateGroup);
        m_pushOutput(true);
    }

    LiveChanges& m_changes;
    std::function<void(bool)> m_pushOutput;
    QString m_liveCaption;
    CaptionPriority m_captionPriority = CaptionPriority::slide;
    bool m_captionsOnAudience = false;
};

} // namespace vesperon
