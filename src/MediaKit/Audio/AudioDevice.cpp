/*
 * Hashes the same four fields that operator== compares, so equal devices hash alike.
 */
#include "AudioDevice.h"

#include <QHashFunctions>

namespace vesperon {

size_t qHash(const AudioDevice& device, size_t seed) noexcept
{
    return qHashMulti(seed, device.id, device.name, device.outputChannels, device.inputChannels);
}

} // namespace vesperon
