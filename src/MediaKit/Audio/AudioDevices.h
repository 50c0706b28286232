#pragma once

#include "AudioDevice.h"

#include <QAudioDevice>
#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// The computer's audio devices, asked afresh from Qt Multimedia on every call;
// nothing is cached. Stateless; any thread, though Qt Multimedia answers from
// the device list its main-thread monitor keeps, so a device plugged in a
// moment ago may show up a little later off the main thread.
//
// Linux: the sound server lists playback devices (sinks) and capture devices
// (sources) apart, each with its own identifier, so one USB interface with
// both appears as an output "…analog-stereo" and an input with another name;
// only a card whose identifier is listed on both sides gives one record with
// both counts. A chosen output is stored as its output identifier, and
// isAvailable() answers for outputs only: the identifier of the same card's
// input side is never taken for a present output.
namespace AudioDevices {

// What the system lists, in its order: a snapshot the queries below work on,
// so that they can be tested without sound hardware.
struct Endpoint {
    QString id;
    QString name;
    int channels = 0;
    // The device itself; null in snapshots made up by tests.
    QAudioDevice device;
};

struct Snapshot {
    QList<Endpoint> outputs;
    QList<Endpoint> inputs;
    std::optional<Endpoint> defaultInput;
};

// The devices Qt Multimedia lists now.
Snapshot current();

// Every device with at least one output channel, in the system's order. A
// device without an identifier or a name is left out.
QList<AudioDevice> outputDevices();
QList<AudioDevice> outputDevices(const Snapshot& system);

// Every device with at least one input channel, in the system's order.
QList<AudioDevice> inputDevices();
QList<AudioDevice> inputDevices(const Snapshot& system);

// The system's default input device, whatever its channel counts; nothing when
// there is none or it cannot be named.
std::optional<AudioDevice> defaultInputDevice();
std::optional<AudioDevice> defaultInputDevice(const Snapshot& system);

// The device with this identifier, output or input, named or not; nothing when
// no such device is present.
std::optional<QAudioDevice> deviceID(const QString& uid);
std::optional<Endpoint> deviceID(const QString& uid, const Snapshot& system);

// True when an output device with this identifier is present and has at least
// one output channel.
bool isAvailable(const QString& uniqueID);
bool isAvailable(const QString& uniqueID, const Snapshot& system);

} // namespace AudioDevices
} // namespace vesperon
