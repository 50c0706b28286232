#pragma once

#include <MediaKit/Audio/AudioDevice.h>

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace vesperon {

class AudioEngine;
class LiveController;
class SettingsStore;

// The music card's body: what plays and how far, the transport, seek, repeat,
// volume and fade, the output device and the queue. Playback state is the
// player's; the card only reads it and calls it. Its own state is the list of
// devices, read each time the card comes on screen (opening a collapsed card
// brings it back) and on the refresh button. A device
// choice is stored in the settings first and then routed by the live
// controller, even when it equals the current one. Main thread.
class AudioPanelView : public QWidget {
    Q_OBJECT
public:
    AudioPanelView(AudioEngine& audio, LiveController& live, SettingsStore& settings, QWidget* parent = nullptr);

    // Tests hand in a device list instead of the system's.
    void setDeviceSource(std::function<QList<AudioDevice>()> source);
    void reloadDevices();
    const QList<AudioDevice>& devices() const { return m_devices; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshNowPlaying();
    void refreshPosition();
    void refreshLevels();
    void refreshDevices();
    void refreshQueue();
    void chooseDevice(int index);

    AudioEngine& m_audio;
    LiveController& m_live;
    SettingsStore& m_settings;
    std::function<QList<AudioDevice>()> m_deviceSource;
    QList<AudioDevice> m_devices;

    QComboBox* m_repeat;
    QLabel* m_title;
    QWidget* m_transport;
    QToolButton* m_playPause;
    QSlider* m_seek;
    QLabel* m_elapsed;
    QLabel* m_remaining;
    QSlider* m_volume;
    QLabel* m_volumeText;
    QSlider* m_fade;
    QLabel* m_fadeText;
    QComboBox* m_device;
    QWidget* m_missing;
    QWidget* m_queue;
    QLabel* m_queueTitle;
    QVBoxLayout* m_queueRows;
};

} // namespace vesperon
