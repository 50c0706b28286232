#pragma once

#include "SermonTranscribing.h"

namespace vesperon {

// The transcriber of a caption run when nobody chose another: the script
// named by VESPERON_CAPTION_SCRIPT when that is set (demonstrations), else
// the on-device Korean engine when this computer has one; without an engine
// every start fails with "이 컴퓨터에서는 한국어 받아쓰기를 쓸 수 없습니다.".
// Main thread.
SermonTranscriberPtr makeDefaultTranscriber();

// A transcriber whose start always fails with the error it was given; it
// opens nothing, so its stop has nothing to release.
class UnavailableTranscriber : public SermonTranscribing {
public:
    explicit UnavailableTranscriber(QString message);

    void start(const std::optional<QString>& deviceUID, Downloading downloading, Events events,
               Started started) override;
    void stop(std::function<void()> stopped = {}) override;

private:
    QString m_message;
};

} // namespace vesperon
