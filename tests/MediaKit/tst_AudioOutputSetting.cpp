/*
 * Checks how the chosen sound output device survives in the user defaults. Each data row plants an
 * old value, stores a new one through AudioOutputSetting, then compares both the raw QSettings
 * entry and what the setting reads back. The sandbox is made once and reset before each test
 * function or row.
 */
#include "MediaTestSupport.h"

#include <MediaKit/Audio/AudioOutputSetting.h>

#include <QSettings>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalText)

class tst_AudioOutputSetting : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaSandbox> m_sandbox;

private slots:
    void initTestCase() { m_sandbox = std::make_unique<MediaSandbox>(); }
    void init() { m_sandbox->reset(); }

    void storedUnderItsKey_data()
    {
        QTest::addColumn<OptionalText>("stored");
        QTest::addColumn<QVariant>("raw"); // what the user defaults hold afterwards
        QTest::addColumn<OptionalText>("readBack");

        QTest::newRow("a device") << OptionalText("alsa_output.usb-Focusrite-00.analog-stereo")
                                  << QVariant(QStringLiteral("alsa_output.usb-Focusrite-00.analog-stereo"))
                                  << OptionalText("alsa_output.usb-Focusrite-00.analog-stereo");
        QTest::newRow("none removes the key") << OptionalText() << QVariant() << OptionalText();
        QTest::newRow("empty is none") << OptionalText("") << QVariant() << OptionalText();
    }
    void storedUnderItsKey()
    {
        QFETCH(OptionalText, stored);
        QFETCH(QVariant, raw);
        QFETCH(OptionalText, readBack);

        // The planted value gives the "none" rows something to remove: if storing none did
        // nothing, raw would be "previous-device" instead of an invalid QVariant.
        QSettings().setValue("audioOutputDeviceUID", "previous-device");
        AudioOutputSetting::storeDeviceUID(stored);
        QCOMPARE(QSettings().value("audioOutputDeviceUID"), raw);
        QCOMPARE(AudioOutputSetting::storedDeviceUID(), readBack);
    }

    void emptyStoredTextIsTheDefaultDevice()
    {
        // Written straight through QSettings because storeDeviceUID removes the key for an empty
        // text and so cannot produce this state.
        QSettings().setValue("audioOutputDeviceUID", QString());
        QCOMPARE(AudioOutputSetting::storedDeviceUID(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_AudioOutputSetting)
#include "tst_AudioOutputSetting.moc"
