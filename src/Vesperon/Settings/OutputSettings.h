#pragma once

#include <MediaKit/Audio/AudioDevice.h>

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QSlider;
class QVBoxLayout;

namespace vesperon {

class LiveController;
class SettingsStore;

// The output settings tab: the sound device of music and media, how a click
// on a slide reaches the outputs, the crossfade length, and the connected
// displays for information. Keeps no setting: every control writes at once
// to the settings store or the live controller, which apply and keep it. The
// device list is read each time the tab is shown; the displays at every
// redraw. Main thread.
class OutputSettings : public QWidget {
    Q_OBJECT

public:
    OutputSettings(SettingsStore& settings, LiveController& live, QWidget* parent = nullptr);

    // The output devices offered; the system's by default, tests replace it.
    std::function<QList<AudioDevice>()> listDevices;
    // Whether the chosen device is missing and sound plays on the default
    // output; the music player answers once it joins the live controller.
    std::function<bool()> isOutputDeviceMissing;

    const QList<AudioDevice>& devices() const { return m_devices; }
    // Reloads the devices and redraws; what showing the tab does.
    void reload();

    // The picker's choice: the settings store first, then the live controller.
    void chooseDevice(const std::optional<QString>& uid);
    // A slider position, rounded half away from zero, handed to the live controller.
    void setTransition(double tenths);

    // "컷" for 0, else "0.4초".
    static QString transitionText(int tenths);
    // "1920×1080", fractions dropped.
    static QString sizeText(const QSizeF& size);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showDevices();
    void showDeviceWarning();
    void showMode();
    void showTransition();
    void showDisplays();

    SettingsStore& m_settings;
    LiveController& m_live;
    QList<AudioDevice> m_devices;
    QComboBox* m_devicePicker = nullptr;
    QLabel* m_deviceWarning = nullptr;
    QComboBox* m_modePicker = nullptr;
    QSlider* m_transition = nullptr;
    QLabel* m_transitionValue = nullptr;
    QVBoxLayout* m_displays = nullptr;
    bool m_updating = false;
};

} // namespace vesperon
