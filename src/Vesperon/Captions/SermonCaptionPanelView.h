#pragma once

#include <MediaKit/Audio/AudioDevice.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace vesperon {

class LiveController;

// The sermon caption card's content: start and stop, the recogniser's state
// and the microphone level, the running transcript, the microphone, which of
// caption and slide text the caption-only output prefers, translation, the
// audience bar, transcript saving and the caption files. Every setting is the
// caption controller's, bound both ways; the panel keeps only its device list
// and the note of the last save. Main thread.
class SermonCaptionPanelView : public QWidget {
    Q_OBJECT

public:
    SermonCaptionPanelView(LiveController& live, QWidget* parent = nullptr);

    // Seams for tests: the devices offered, the clock of the save, and how
    // the written files are shown.
    std::function<QList<AudioDevice>()> inputDevices;
    std::function<std::optional<AudioDevice>()> defaultInput;
    std::function<QDateTime()> now;
    std::function<void(const QStringList& files)> revealFiles;

    // What the header says now ("" while off), the warning ("" for none) and
    // the last save's note: what the operator reads, for tests and the card.
    QString statusText() const;
    QString warningText() const;
    std::optional<QString> subtitleNote() const { return m_subtitleNote; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshTranscript();
    void refreshDevices();
    void saveCaptionFiles();
    void saveKey();

    LiveController& m_live;
    QList<AudioDevice> m_devices;
    std::optional<AudioDevice> m_defaultInput;
    std::optional<QString> m_subtitleNote;
    bool m_refreshing = false;

    QPushButton* m_startStop;
    QLabel* m_status;
    // A failure's message, under the header: it is a sentence, wrapped to the card.
    QLabel* m_failure;
    QWidget* m_levelBar;
    QLabel* m_listening;
    QTextEdit* m_preview;
    QLabel* m_warning;
    QComboBox* m_input;
    QButtonGroup* m_priority;
    QLabel* m_priorityNote;
    QCheckBox* m_translates;
    QWidget* m_translationRows;
    QComboBox* m_engine;
    QWidget* m_providerRow;
    QComboBox* m_provider;
    QLabel* m_engineNote;
    QWidget* m_keyRow;
    // The key being typed: shown as dots, emptied once saved, never filled
    // from the keyring.
    QLineEdit* m_keyDraft;
    QPushButton* m_saveKey;
    QLabel* m_keyNote;
    QComboBox* m_language;
    QButtonGroup* m_display;
    QLabel* m_translationStatus;
    QCheckBox* m_audience;
    QCheckBox* m_saves;
    QPushButton* m_revealFolder;
    QWidget* m_fileRow;
    QPushButton* m_saveFiles;
    QLabel* m_note;
};

} // namespace vesperon
