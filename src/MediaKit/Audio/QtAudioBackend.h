#pragma once

#include "AudioBackend.h"

namespace vesperon {

// The music player's real backend: one QMediaPlayer with its own QAudioOutput
// per file, devices from QMediaDevices (through AudioDevices). Main thread.
class QtAudioBackend : public AudioBackend {
public:
    std::unique_ptr<AudioPlayer> makePlayer(const QUrl& url) override;
    bool isOutputAvailable(const QString& uid) const override;
};

} // namespace vesperon
