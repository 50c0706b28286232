/*
 * Checks the AudioDevices queries against Snapshots written by hand, so the expected lists,
 * channel counts and default input don't depend on the hardware of the machine. A snapshot holds
 * endpoints for the output side and the input side, and the queries turn them into AudioDevice
 * records that join both sides by identifier. Most tests start from machine() and change a copy
 * where they need a special case. The last test instead calls the overloads without a snapshot and
 * checks only rules that hold for whatever devices it finds.
 */
#include <MediaKit/Audio/AudioDevices.h>

#include <QTest>

using namespace vesperon;
using AudioDevices::Endpoint;
using AudioDevices::Snapshot;

namespace {

// A machine as the sound server shows it: a laptop card with a sink and a
// source of different names, a USB interface listed under one identifier on
// both sides, HDMI playback whose name cannot be read, and a webcam microphone.
Snapshot machine()
{
    Snapshot system;
    system.outputs = {
        {"alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo", 2, {}},
        {"usb-interface", "USB Audio Interface", 4, {}},
        {"alsa_output.pci-0000_01_00.1.hdmi-stereo", "", 2, {}},
    };
    system.inputs = {
        {"alsa_input.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo", 2, {}},
        {"usb-interface", "USB Audio Interface", 2, {}},
        {"webcam-mic", "Webcam Microphone", 1, {}},
    };
    // The default is a copy of the webcam entry, which exists on the input side alone, so
    // defaultInputDevice has to report it with 0 output channels and 1 input channel.
    system.defaultInput = system.inputs.at(2);
    return system;
}

// Reduces the records to their identifiers, so a single QCOMPARE checks membership and order
// together.
QStringList ids(const QList<AudioDevice>& devices)
{
    QStringList out;
    for (const AudioDevice& device : devices)
        out << device.id;
    return out;
}

} // namespace

// Each test builds its own snapshot by value, so no state passes from one test to the next and
// they can run in any order.
class tst_AudioDevices : public QObject {
    Q_OBJECT

private slots:
    void listsKeepTheSystemOrderAndLeaveOutUnnamedDevices()
    {
        const Snapshot system = machine();
        QCOMPARE(ids(AudioDevices::outputDevices(system)),
                 (QStringList{"alsa_output.pci-0000_00_1f.3.analog-stereo", "usb-interface"}));
        QCOMPARE(ids(AudioDevices::inputDevices(system)),
                 (QStringList{"alsa_input.pci-0000_00_1f.3.analog-stereo", "usb-interface", "webcam-mic"}));
    }

    void oneIdentifierOnBothSidesIsOneDeviceWithBothCounts()
    {
        // The last two numbers are output channels, then input channels: the 4 comes from the
        // outputs entry and the 2 from the inputs entry of the same identifier. Both lists must
        // contain this same merged record.
        const AudioDevice usb{"usb-interface", "USB Audio Interface", 4, 2};
        QVERIFY(AudioDevices::outputDevices(machine()).contains(usb));
        QVERIFY(AudioDevices::inputDevices(machine()).contains(usb));
        // The laptop card's two sides stay two records, each with one direction.
        QCOMPARE(AudioDevices::outputDevices(machine()).first().inputChannels, 0);
        QCOMPARE(AudioDevices::inputDevices(machine()).first().outputChannels, 0);
    }

    void isAvailable_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("available");

        QTest::newRow("output") << "alsa_output.pci-0000_00_1f.3.analog-stereo" << true;
        QTest::newRow("output and input") << "usb-interface" << true;
        // The lists leave out an endpoint without a name, but availability goes by identifier and
        // output channels, so a stored identifier of such a sink keeps working.
        QTest::newRow("unnamed output still plays") << "alsa_output.pci-0000_01_00.1.hdmi-stereo" << true;
        // Availability means being able to play, so identifiers known only on the input side give
        // false although deviceID can find them.
        QTest::newRow("input side of the laptop card") << "alsa_input.pci-0000_00_1f.3.analog-stereo" << false;
        QTest::newRow("input only") << "webcam-mic" << false;
        QTest::newRow("unplugged") << "usb-gone" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isAvailable()
    {
        QFETCH(QString, uid);
        QFETCH(bool, available);
        QCOMPARE(AudioDevices::isAvailable(uid, machine()), available);
    }

    void outputWithoutChannelsIsNotAvailable()
    {
        Snapshot system;
        // With 0 channels the sink is present and named, yet it counts neither as available nor as
        // a listed output.
        system.outputs = {{"dead-sink", "Dead", 0, {}}};
        QVERIFY(!AudioDevices::isAvailable("dead-sink", system));
        QVERIFY(AudioDevices::outputDevices(system).isEmpty());
    }

    void deviceIDFindsUnnamedDevicesToo()
    {
        const Snapshot system = machine();
        // The result is tested as a bool before it is dereferenced, because an unknown or empty
        // identifier yields an empty result.
        const auto hdmi = AudioDevices::deviceID("alsa_output.pci-0000_01_00.1.hdmi-stereo", system);
        QVERIFY(hdmi);
        QCOMPARE(hdmi->channels, 2);
        QVERIFY(AudioDevices::deviceID("webcam-mic", system));
        QVERIFY(!AudioDevices::deviceID("usb-gone", system));
        QVERIFY(!AudioDevices::deviceID("", system));
    }

    void defaultInputDevice()
    {
        QCOMPARE(AudioDevices::defaultInputDevice(machine()),
                 std::optional(AudioDevice{"webcam-mic", "Webcam Microphone", 0, 1}));

        Snapshot unnamed = machine();
        // A default without a name is dropped as in the lists: the result is empty even though the
        // endpoint has 2 channels.
        unnamed.defaultInput = Endpoint{"mystery", "", 2, {}};
        QVERIFY(!AudioDevices::defaultInputDevice(unnamed));
    }

    void noDevices()
    {
        // A default-built snapshot has no endpoints and no default input, and each query must
        // answer with an empty result.
        const Snapshot none;
        QVERIFY(AudioDevices::outputDevices(none).isEmpty());
        QVERIFY(AudioDevices::inputDevices(none).isEmpty());
        QVERIFY(!AudioDevices::defaultInputDevice(none));
        QVERIFY(!AudioDevices::isAvailable("usb-interface", none));
    }

    // Whatever this machine has, the live lists obey the same rules.
    void liveListsAreConsistent()
    {
        // The loops pass without a check on a machine that has no audio devices, so the test also
        // works where there is no sound hardware.
        for (const AudioDevice& device : AudioDevices::outputDevices()) {
            QVERIFY(!device.id.isEmpty());
            QVERIFY(!device.name.isEmpty());
            QVERIFY(device.outputChannels > 0);
            QVERIFY(AudioDevices::isAvailable(device.id));
        }
        for (const AudioDevice& device : AudioDevices::inputDevices())
            QVERIFY(device.inputChannels > 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it
// for the test to link.
QTEST_GUILESS_MAIN(tst_AudioDevices)
#include "tst_AudioDevices.moc"
