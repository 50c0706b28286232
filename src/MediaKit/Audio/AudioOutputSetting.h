#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// The operator's chosen audio output device, kept in the user defaults under
// MediaKeys::audioOutputDeviceUID as the device's identifier; none is the
// system default. Main thread.
namespace AudioOutputSetting {

std::optional<QString> storedDeviceUID();
void storeDeviceUID(const std::optional<QString>& uid);

} // namespace AudioOutputSetting
} // namespace vesperon
