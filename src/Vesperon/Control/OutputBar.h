#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace vesperon {

class AudioEngine;
class LiveController;
class NDIAlert;
class OutputMenu;
class PhoneRemote;
class SettingsStore;
class ShortcutStore;

// The strip along the bottom of the control window: the pre-service check,
// the live dot and summary, the output menu, the output lock, black, clear
// text, clear background, the logo, clear all, the music button and the key
// hints. Every control calls the live controller (or the music player); the
// bar keeps nothing between redraws. While the output is locked, clear-all
// and the logo wait for the unlock, so the lock's tooltip holds for every
// control here. Whatever the state, the controls keep their places: a label
// that changes keeps the room of its longest wording. Main thread only.
class OutputBar : public QWidget {
    Q_OBJECT

public:
    OutputBar(LiveController& live, PhoneRemote* phoneRemote, QWidget* parent = nullptr);

    // The stores beside the live controller; each may be none.
    void setSettingsStore(SettingsStore* settings);
    void setAudioEngine(AudioEngine* audio);
    void setShortcutStore(const ShortcutStore* shortcuts);

    OutputMenu& outputMenu() const { return *m_menu; }
    // Hangs on the output menu button.
    NDIAlert& ndiAlert() const { return *m_ndiAlert; }

signals:
    void serviceCheckRequested();
    void phoneRemoteRequested();

private:
    void refresh();
    // Gives every text that changes with the state the room of its longest wording.
    void holdPlaces();

    LiveController& m_live;
    QPointer<SettingsStore> m_settings;
    QPointer<AudioEngine> m_audio;
    const ShortcutStore* m_shortcuts = nullptr;
    QMetaObject::Connection m_shortcutsConnection;

    QLabel* m_dot = nullptr;
    QLabel* m_summary = nullptr;
    QToolButton* m_menuButton = nullptr;
    OutputMenu* m_menu = nullptr;
    NDIAlert* m_ndiAlert = nullptr;
    QPushButton* m_lock = nullptr;
    QPushButton* m_black = nullptr;
    QPushButton* m_clearText = nullptr;
    QPushButton* m_clearBackground = nullptr;
    QPushButton* m_logo = nullptr;
    QPushButton* m_clearAll = nullptr;
    QToolButton* m_music = nullptr;
    QLabel* m_hints = nullptr;
};

} // namespace vesperon
