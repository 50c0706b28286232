#pragma once

#include <ServiceKit/Keys/KeyPress.h>
#include <ServiceKit/Keys/ShortcutAction.h>

#include <QWidget>

#include <map>
#include <optional>

class QLabel;
class QPushButton;

namespace vesperon {

class ShortcutStore;

// The shortcut settings tab: one row per keyboard action with its current
// key, recording a new key by pressing it, refusing a key another action
// holds, and resetting one action or all. While a row records, an
// application-wide key monitor takes every key press before anything else
// (the control window's key handling included) and passes none on. At most
// one row records at a time, and the monitor exists exactly while one does.
// Works on the one shortcut store and changes nothing else. Main thread.
class ShortcutSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutSettingsView(ShortcutStore& shortcuts, QWidget* parent = nullptr);
    ~ShortcutSettingsView() override;

    const std::optional<ShortcutAction>& recording() const { return m_recording; }
    bool hasMonitor() const { return m_monitor != nullptr; }
    const std::optional<QString>& conflict() const { return m_conflict; }

    void toggleRecording(ShortcutAction action);
    void startRecording(ShortcutAction action);
    void stopRecording();
    // The key pressed while recording: Esc cancels, a key another action
    // holds is refused with a message, any other key is stored.
    void handleRecordedKey(const KeyPress& press);
    void resetOne(ShortcutAction action);

    // "⌘B은(는) 이미 "블랙"에 쓰입니다", with the key in its Linux names.
    static QString conflictText(const KeyBinding& binding, ShortcutAction holder);
    static QString promptText() { return QStringLiteral("누를 키를 입력하세요 · Esc로 취소"); }

signals:
    void recordingChanged();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    class Monitor;
    struct Row {
        QPushButton* key = nullptr;
        QPushButton* reset = nullptr;
    };

    void showBindings();
    void showFooter();
    void setConflict(const std::optional<QString>& conflict);

    ShortcutStore& m_shortcuts;
    std::optional<ShortcutAction> m_recording;
    // A child of this view; present exactly while recording.
    Monitor* m_monitor = nullptr;
    std::optional<QString> m_conflict;
    std::map<ShortcutAction, Row> m_rows;
    QLabel* m_message = nullptr;
    QPushButton* m_resetAll = nullptr;
};

} // namespace vesperon
