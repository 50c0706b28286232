#pragma once

#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/Clock/ClockAndNotice.h>
#include <LiveKit/LiveController.h>
#include <LiveKit/Outputs/OutputOptions.h>

namespace vesperon {

// The parts the live controller is composed of, for the live kit itself and
// its own tests. The rest of the program reaches the controller only through
// its face (commands, published values, signals), so a part can change its
// shape without a window or the phone remote noticing; scripts/check-live-face.sh
// keeps it so. Main thread, like the controller.
class LiveParts {
public:
    explicit LiveParts(const LiveController& live) : m_live(live) {}

    LiveOutputRoles& roles() const { return *m_live.m_roles; }
    DocumentSession& editing() const { return *m_live.m_editing; }
    SongEdits& edits() const { return *m_live.m_edits; }
    RunningOrder& runningOrder() const { return *m_live.m_runningOrder; }
    Crossfade& crossfade() const { return *m_live.m_crossfade; }
    SlideTemplate& slideTemplate() const { return *m_live.m_template; }
    ThumbnailGeneration& thumbnails() const { return *m_live.m_thumbnails; }
    LiveCaptionSink& caption() const { return *m_live.m_captionSink; }
    SermonCaptionController& captions() const { return m_live.captionController(); }
    ClockAndNotice& clockAndNotice() const { return *m_live.m_clockAndNotice; }
    PreServiceController& preService() const { return m_live.preServiceController(); }
    MediaOnAir& media() const { return *m_live.m_media; }
    CaptureAndPage& captureAndPage() const { return *m_live.m_captureAndPage; }
    EditingSlide& editingSlide() const { return *m_live.m_editingSlide; }
    StatePublisher& publisher() const { return *m_live.m_publisher; }
    OutputOptions& outputOptions() const { return *m_live.m_options; }

private:
    const LiveController& m_live;
};

} // namespace vesperon
