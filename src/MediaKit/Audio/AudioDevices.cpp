/*
 * Turns Qt Multimedia's device lists into plain records and answers lookups by identifier. Each
 * query without a snapshot takes a fresh one from current() and passes it to the overload that
 * does the work, which reads nothing but its arguments. Records join the output and input side by
 * identifier, and the list queries then filter them by channel count.
 */
#include "AudioDevices.h"

#include <QMediaDevices>

namespace vesperon::AudioDevices {
namespace {

// A negative channel count becomes 0, so the later "> 0" tests and the records never see one.
Endpoint endpointOf(const QAudioDevice& device)
{
    return Endpoint{QString::fromUtf8(device.id()), device.description(), std::max(0, device.maximumChannelCount()),
                    device};
}

QList<Endpoint> endpointsOf(const QList<QAudioDevice>& devices)
{
    QList<Endpoint> endpoints;
    endpoints.reserve(devices.size());
    for (const QAudioDevice& device : devices)
        endpoints.append(endpointOf(device));
    return endpoints;
}

// The first match wins. The pointer leads into the given list, so it must not outlive that list or
// a change to it.
const Endpoint* find(const QList<Endpoint>& endpoints, const QString& id)
{
    for (const Endpoint& endpoint : endpoints) {
        if (endpoint.id == id)
            return &endpoint;
    }
    return nullptr;
}

// The record of one endpoint, with the channels its identifier has on the other side.
std::optional<AudioDevice> recordOf(const Endpoint& endpoint, const Snapshot& system)
{
    // An endpoint without a name gets no record here, though deviceID() still finds it.
    if (endpoint.id.isEmpty() || endpoint.name.isEmpty())
        return std::nullopt;
    const Endpoint* output = find(system.outputs, endpoint.id);
    const Endpoint* input = find(system.inputs, endpoint.id);
    // An identifier listed only as a 2-channel output gives 2 output and 0 input channels.
    return AudioDevice{endpoint.id, endpoint.name, output ? output->channels : 0, input ? input->channels : 0};
}

// The member pointer picks the count that must be above zero, so one loop serves both sides.
QList<AudioDevice> recordsOf(const QList<Endpoint>& side, const Snapshot& system, int AudioDevice::*channels)
{
    QList<AudioDevice> records;
    for (const Endpoint& endpoint : side) {
        const auto record = recordOf(endpoint, system);
        if (record && (*record).*channels > 0)
            records.append(*record);
    }
    return records;
}

} // namespace

Snapshot current()
{
    Snapshot system;
    system.outputs = endpointsOf(QMediaDevices::audioOutputs());
    system.inputs = endpointsOf(QMediaDevices::audioInputs());
    const QAudioDevice defaultInput = QMediaDevices::defaultAudioInput();
    if (!defaultInput.isNull())
        system.defaultInput = endpointOf(defaultInput);
    return system;
}

QList<AudioDevice> outputDevices()
{
    return outputDevices(current());
}

QList<AudioDevice> outputDevices(const Snapshot& system)
{
    return recordsOf(system.outputs, system, &AudioDevice::outputChannels);
}

QList<AudioDevice> inputDevices()
{
    return inputDevices(current());
}

QList<AudioDevice> inputDevices(const Snapshot& system)
{
    return recordsOf(system.inputs, system, &AudioDevice::inputChannels);
}

std::optional<AudioDevice> defaultInputDevice()
{
    return defaultInputDevice(current());
}

std::optional<AudioDevice> defaultInputDevice(const Snapshot& system)
{
    if (!system.defaultInput)
        return std::nullopt;
    auto record = recordOf(*system.defaultInput, system);
    // The default is an input by definition, listed or not.
    if (record)
        record->inputChannels = system.defaultInput->channels;
    return record;
}

std::optional<QAudioDevice> deviceID(const QString& uid)
{
    const auto endpoint = deviceID(uid, current());
    if (!endpoint)
        return std::nullopt;
    return endpoint->device;
}

std::optional<Endpoint> deviceID(const QString& uid, const Snapshot& system)
{
    if (uid.isEmpty())
        return std::nullopt;
    // Outputs are searched first, so an identifier on both sides gives the output endpoint.
    if (const Endpoint* output = find(system.outputs, uid))
        return *output;
    if (const Endpoint* input = find(system.inputs, uid))
        return *input;
    return std::nullopt;
}

bool isAvailable(const QString& uniqueID)
{
    return isAvailable(uniqueID, current());
}

bool isAvailable(const QString& uniqueID, const Snapshot& system)
{
    if (uniqueID.isEmpty())
        return false;
    const Endpoint* output = find(system.outputs, uniqueID);
    return output && output->channels > 0;
}

} // namespace vesperon::AudioDevices
