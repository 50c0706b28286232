#pragma once

#include <QString>

namespace vesperon {

// One audio device as the pickers and the music player know it. `id` is the
// device's identifier from Qt Multimedia (`QAudioDevice::id()`, on Linux the
// sound server's name for the sink or source); it is what a chosen device is
// stored as, and it stays the same across restarts and reconnections.
// A plain value; any thread.
struct AudioDevice {
    QString id;
    QString name;
    int outputChannels = 0;
    int inputChannels = 0;

    bool operator==(const AudioDevice&) const = default;
};

size_t qHash(const AudioDevice& device, size_t seed = 0) noexcept;

} // namespace vesperon
