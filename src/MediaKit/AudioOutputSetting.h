#pragma once

#include <QString>

#include <optional>

namespace vesperon {

// The operator's chosen audio output device, kept in the user defaults under
// "audioOutputDeviceUID" as the device's identifier; none is the system
// default. The one place that reads and writes the key. Main thread.
namespace AudioOutputSetting {

inline constexpr char key[] = "audioOutputDeviceUID";

std::optional<QString> storedDeviceUID();
void storeDeviceUID(const std::optional<QString>& uid);

} // namespace AudioOutputSetting
} // namespace vesperon
