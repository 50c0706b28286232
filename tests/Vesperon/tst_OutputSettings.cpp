// The output settings tab: the sound device written to the settings store and
// then to the live controller, the click behaviour, the crossfade length and
// its text, and the connected displays.
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Settings/OutputSettings.h>

#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QTest>

using namespace vesperon;

namespace {

// Exercises the settings tab through an OutputRig, which joins a settings store, a live controller
// and a device list the tests can edit. Pickers and the slider are found by object name and worked
// as a user would, then the result is read from the controller, the stored settings and the values
// recorded by the outputs. The tab reads devices through a replaceable function and displays from
// the outputs, so a test changes those lists and then reloads or shows the tab. Settings are reset
// before each data row.
const QList<AudioDevice> kDevices{{QStringLiteral("usb-1"), QStringLiteral("USB 오디오"), 2, 0},
                                  {QStringLiteral("hdmi-2"), QStringLiteral("HDMI"), 2, 0}};

struct OutputRig {
    // The tab is already built when its device function is replaced, so reload() is needed to fill
    // the picker from the rig's own list.
    OutputRig()
    {
        // Returns the list as it is at the time of the call, so a test can edit devices later. It
        // captures this, so an OutputRig must not be copied or moved.
        tab.listDevices = [this] { return devices; };
        tab.reload();
    }
    test::LiveRig rig{3};
    SettingsStore settings;
    QList<AudioDevice> devices = kDevices;
    // Declared last because it is built from the settings and the live controller; it is therefore
    // also destroyed before them.
    OutputSettings tab{settings, *rig.live};
};

QStringList entries(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

} // namespace

class OutputSettingsTest : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { m_settings.reset(); }

    void transitionText_data();
    void transitionText();
    void transitionIsRoundedAndClamped_data();
    void transitionIsRoundedAndClamped();
    void theSliderWritesTheLiveController();
    void choosingADeviceWritesTheSettingsFirst_data();
    void choosingADeviceWritesTheSettingsFirst();
    void devicesAreReadWhenTheTabIsShown();
    void clickModeFollowsThePicker();
    void displays_data();
    void displays();
};

void OutputSettingsTest::transitionText_data()
{
    QTest::addColumn<int>("tenths");
    QTest::addColumn<QString>("text");
    // Zero reads as a cut, not as 0.0초. The other values keep one decimal even when whole, so 30
    // tenths gives 3.0초.
    QTest::newRow("cut") << 0 << "컷";
    QTest::newRow("tenth") << 1 << "0.1초";
    QTest::newRow("default") << 4 << "0.4초";
    QTest::newRow("one and a half") << 15 << "1.5초";
    QTest::newRow("longest") << 30 << "3.0초";
}

void OutputSettingsTest::transitionText()
{
    QFETCH(int, tenths);
    QFETCH(QString, text);
    QCOMPARE(OutputSettings::transitionText(tenths), text);
}

void OutputSettingsTest::transitionIsRoundedAndClamped_data()
{
    // The position is a double, as a drag may give, while whole tenths are stored. Rounding takes
    // 7.49 to 7 and 7.5 to 8, and the range 0 to 30 turns -3 into 0 and 31 into 30.
    QTest::addColumn<double>("moved");
    QTest::addColumn<int>("stored");
    QTest::newRow("whole") << 7.0 << 7;
    QTest::newRow("below half") << 7.49 << 7;
    QTest::newRow("half rounds away from zero") << 7.5 << 8;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("below the range") << -3.0 << 0;
    QTest::newRow("above the range") << 31.0 << 30;
}

void OutputSettingsTest::transitionIsRoundedAndClamped()
{
    QFETCH(double, moved);
    QFETCH(int, stored);
    OutputRig rig;
    rig.tab.setTransition(moved);
    QCOMPARE(rig.rig.live->crossfadeTenths(), stored);
    QCOMPARE(rig.tab.findChild<QLabel*>(QStringLiteral("transitionValue"))->text(),
             OutputSettings::transitionText(stored));
    QCOMPARE(rig.tab.findChild<QSlider*>(QStringLiteral("transition"))->value(), stored);
    // The outputs are given seconds, so 8 tenths arrive as 0.8. Dividing by 10.0 matters, since
    // integer division would make that 0.
    QCOMPARE(rig.rig.outputs->crossfadeSeconds.last(), stored / 10.0);
}

void OutputSettingsTest::theSliderWritesTheLiveController()
{
    OutputRig rig;
    auto* slider = rig.tab.findChild<QSlider*>(QStringLiteral("transition"));
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 30);
    slider->setValue(15);
    QCOMPARE(rig.rig.live->crossfadeTenths(), 15);
    // Settings are written off the GUI thread, so the write has to finish before a plain QSettings
    // can be expected to see it.
    Settings::flush();
    QCOMPARE(QSettings().value(QStringLiteral("transitionTenths")).toInt(), 15);
    QCOMPARE(rig.tab.findChild<QLabel*>(QStringLiteral("transitionValue"))->text(), QStringLiteral("1.5초"));
    // A change made elsewhere moves the slider.
    rig.rig.live->setCrossfadeTenths(0);
    // Follows the controller in the other direction, with no reload of the tab.
    QCOMPARE(slider->value(), 0);
    QCOMPARE(rig.tab.findChild<QLabel*>(QStringLiteral("transitionValue"))->text(), QStringLiteral("컷"));
}

void OutputSettingsTest::choosingADeviceWritesTheSettingsFirst_data()
{
    // The row in the picker: 0 is the system default, 1 the USB device and 2 the HDMI one.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("storedBefore");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a device") << 2 << QString() << "hdmi-2";
    // Starts with a stored device, so there is a key to remove. The empty text expected here
    // becomes nullopt in the test.
    QTest::newRow("system default removes the key") << 0 << "usb-1" << QString();
}

void OutputSettingsTest::choosingADeviceWritesTheSettingsFirst()
{
    QFETCH(int, entry);
    QFETCH(QString, storedBefore);
    QFETCH(QString, expected);
    OutputRig rig;
    // Seeds both the store and the controller before the signals are connected, so the order
    // recorded below holds just the user's choice.
    if (!storedBefore.isEmpty()) {
        rig.settings.setAudioOutputDeviceUID(storedBefore);
        rig.rig.live->setAudioOutputDeviceUID(storedBefore);
    }
    // The system default is the absence of a device, not an empty identifier, so the stored key
    // must be gone and not merely blank.
    const std::optional<QString> want = expected.isEmpty() ? std::nullopt : std::optional<QString>(expected);

    QStringList order;
    connect(&rig.settings, &SettingsStore::audioOutputDeviceUIDChanged, this, [&] {
        // A QVERIFY that fails in this lambda leaves the lambda alone. The test is still marked as
        // failed, though its body runs on.
        order << QStringLiteral("settings");
        // The settings are written while the live controller still has the old device.
        QVERIFY(rig.rig.live->audioOutputDeviceUID() != want);
    });
    connect(rig.rig.live.get(), &LiveController::audioOutputDeviceChanged, this,
            [&] { order << QStringLiteral("live"); });

    auto* picker = rig.tab.findChild<QComboBox*>(QStringLiteral("audioDevice"));
    QCOMPARE(entries(*picker),
             (QStringList{QStringLiteral("시스템 기본"), QStringLiteral("USB 오디오"), QStringLiteral("HDMI")}));
    picker->setCurrentIndex(entry);
    // Setting the index from code doesn't emit activated(), the signal a user's choice sends, so
    // it is emitted by hand.
    emit picker->activated(entry);

    QCOMPARE(rig.settings.audioOutputDeviceUID(), want);
    // No flush comes before this read, unlike for the crossfade, so the device must be written by
    // the time the picker's handler returns.
    QCOMPARE(QSettings().contains(QStringLiteral("audioOutputDeviceUID")), want.has_value());
    QCOMPARE(rig.rig.live->audioOutputDeviceUID(), want);
    QCOMPARE(rig.rig.outputs->audioDevices.last(), want);
    // The ends of the list are compared, not the whole, so a repeated signal in between would
    // pass.
    QCOMPARE(order.first(), QStringLiteral("settings"));
    QCOMPARE(order.last(), QStringLiteral("live"));
}

void OutputSettingsTest::devicesAreReadWhenTheTabIsShown()
{
    OutputRig rig;
    auto* picker = rig.tab.findChild<QComboBox*>(QStringLiteral("audioDevice"));
    // The picker holds three entries, the system default and two devices. This fourth entry is
    // seen once the tab is shown and asks for the list again.
    rig.devices.append({QStringLiteral("new-3"), QStringLiteral("새 장치"), 2, 0});
    // Not refreshed while the tab stays open.
    QCOMPARE(picker->count(), 3);
    rig.tab.show();
    QCOMPARE(picker->count(), 4);
    rig.devices.clear();
    // A widget already visible gets no new show event, so it is hidden first to have the list read
    // again.
    rig.tab.hide();
    rig.tab.show();
    QCOMPARE(entries(*picker), QStringList{QStringLiteral("시스템 기본")});
}

void OutputSettingsTest::clickModeFollowsThePicker()
{
    OutputRig rig;
    rig.rig.live->setOutputMode(LiveController::OutputMode::previewProgram);
    rig.rig.live->goLive(1);
    // Leaves slide 1 live and slide 2 staged, so the switch to direct output has a staged slide to
    // drop.
    rig.rig.live->stageSlide(2);
    QVERIFY(rig.rig.live->hasStaged());
    auto* picker = rig.tab.findChild<QComboBox*>(QStringLiteral("outputMode"));
    QCOMPARE(entries(*picker), (QStringList{QStringLiteral("직접 송출"), QStringLiteral("프리뷰 / 프로그램")}));
    QCOMPARE(picker->currentIndex(), 1);

    // The picker's own index isn't changed here, so the handler must go by the index the signal
    // carries.
    emit picker->activated(0);
    QCOMPARE(rig.rig.live->outputMode(), LiveController::OutputMode::direct);
    QVERIFY(!rig.rig.live->hasStaged());
    Settings::flush();
    QCOMPARE(QSettings().value(QStringLiteral("outputMode")).toString(), QStringLiteral("direct"));

    emit picker->activated(1);
    QCOMPARE(rig.rig.live->outputMode(), LiveController::OutputMode::previewProgram);
    // Coming back, the preview starts at the live slide 1. The slide staged earlier, 2, is not
    // brought back.
    QCOMPARE(rig.rig.live->previewIndex(), std::optional<int>(1));
}

void OutputSettingsTest::displays_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("message");
    QTest::newRow("none") << 0 << true;
    // A single display still brings up the message about a missing external one; it goes away at
    // two.
    QTest::newRow("one") << 1 << true;
    QTest::newRow("two") << 2 << false;
}

void OutputSettingsTest::displays()
{
    QFETCH(int, count);
    QFETCH(bool, message);
    OutputRig rig;
    // The fractional size checks the text: 1512.5 by 982.4 reads 1512×982, not 1513.
    const QList<AvailableScreen> all{{11, QStringLiteral("내장 화면"), QSizeF(1512.5, 982.4)},
                                     {22, QStringLiteral("프로젝터"), QSizeF(1920, 1080)}};
    rig.rig.outputs->screens = all.mid(0, count);
    rig.tab.reload();
    // The label's existence is tested, not its visibility, so reload() has to leave it out
    // altogether when two displays are connected.
    QCOMPARE(rig.tab.findChild<QLabel*>(QStringLiteral("noExternalDisplay")) != nullptr, message);
    // This would also find hidden labels and those waiting for deleteLater(), so a reload that
    // left old ones behind would give too many.
    const QList<QLabel*> sizes = rig.tab.findChildren<QLabel*>(QStringLiteral("displaySize"));
    QCOMPARE(sizes.size(), count);
    const QStringList expected{QStringLiteral("1512×982"), QStringLiteral("1920×1080")};
    for (int i = 0; i < count; ++i)
        QCOMPARE(sizes[i]->text(), expected[i]);
}

QTEST_MAIN(OutputSettingsTest)
#include "tst_OutputSettings.moc"
