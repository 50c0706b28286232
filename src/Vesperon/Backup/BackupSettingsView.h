#pragma once

#include <Backup/BackupPlan.h>
#include <Backup/BackupService.h>

#include <QMap>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace vesperon {

class ElidedLabel;

// The backup tab of the settings window. It holds no backup logic: it shows
// the program's one backup service, edits its plan and client ID, starts its
// operations and words their progress and results. The only work of its own
// is counting the files of each part's local folder, on a worker. The view
// state (editing, open sheets, the last restore's line) lives as long as the
// tab and is never stored. Main thread.
class BackupSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit BackupSettingsView(BackupService& backup, QWidget* parent = nullptr);
    ~BackupSettingsView() override;

    // Opens a web address in the default browser. Tests replace it.
    std::function<void(const QUrl&)> openUrl;

    // "12개 · 3.4 MB" for a folder's files below it (hidden ones and folders
    // not counted), "비어 있음" when there are none, empty when there is no
    // folder or it cannot be read. Blocks on the file system.
    static QString folderSizeText(const std::optional<QString>& folder);
    // "3/40 · 곡/a.json" for a running state.
    static QString progressText(const BackupService::State& state);
    // "3개 복원 · 2개 건너뜀", with " · 1개 실패" only when something failed.
    static QString restoreSummaryText(const BackupService::RestoreResult& result);
    static QString dateText(const QDateTime& when);
    static QString fileSizeText(qint64 bytes);
    static QUrl consoleURL();
    static QString clientIDPlaceholder();

    // The tab's actions, as its buttons run them.
    void beginClientIDEdit();
    void saveClientID();
    void setPartChosen(BackupPlan::Part part, bool on);
    void setTriggerChosen(BackupPlan::Trigger trigger, bool on);
    void signIn();
    void signOut();
    void backUpNow();
    void openRestoreSheet();
    void restoreAll();
    void openSetupGuide();

    bool isEditingClientID() const { return m_editingClientID; }
    void setClientIDDraft(const QString& text);
    bool showsSetupGuide() const { return m_setupGuide != nullptr; }
    bool isRestoring() const { return m_restoreSheet != nullptr; }
    bool overwriteOnRestore() const { return m_overwrite; }
    void setOverwriteOnRestore(bool on);
    const std::optional<QString>& restoreSummary() const { return m_restoreSummary; }
    // The measured size text of each part's folder by the part's stored word.
    const QMap<QString, QString>& folderSizes() const { return m_folderSizes; }
    QDialog* restoreSheet() const { return m_restoreSheet; }
    QDialog* setupGuide() const { return m_setupGuide; }

signals:
    // A part's folder has been measured and its row shows the new text.
    void folderMeasured(const QString& part);
    // A restore started from the sheet has ended and its line is shown.
    void restoreFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct PartRow {
        BackupPlan::Part part;
        QCheckBox* toggle = nullptr;
        QLabel* size = nullptr;
    };
    struct TriggerRow {
        BackupPlan::Trigger trigger;
        QCheckBox* toggle = nullptr;
    };

    QGroupBox* buildAccountSection();
    QGroupBox* buildPartsSection();
    QGroupBox* buildTriggersSection();
    QGroupBox* buildRunSection();
    void measureFolders();
    void redraw();
    void redrawRestoreSheet();
    void closeRestoreSheet();

    BackupService& m_backup;

    bool m_editingClientID = false;
    QString m_clientIDDraft;
    bool m_overwrite = false;
    std::optional<QString> m_restoreSummary;
    QMap<QString, QString> m_folderSizes;

    // Section "구글 계정".
    QWidget* m_signedOut = nullptr;
    QLabel* m_needsClientID = nullptr;
    QPushButton* m_showGuide = nullptr;
    QStackedWidget* m_clientIDRow = nullptr;
    ElidedLabel* m_clientIDValue = nullptr;
    QPushButton* m_editClientID = nullptr;
    QLineEdit* m_clientIDField = nullptr;
    QPushButton* m_connect = nullptr;
    QWidget* m_signedIn = nullptr;
    QLabel* m_account = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureText = nullptr;

    QGroupBox* m_parts = nullptr;
    QList<PartRow> m_partRows;
    QGroupBox* m_triggers = nullptr;
    QList<TriggerRow> m_triggerRows;

    // Section "실행".
    QGroupBox* m_run = nullptr;
    QPushButton* m_backUp = nullptr;
    QPushButton* m_restore = nullptr;
    QProgressBar* m_spinner = nullptr;
    QWidget* m_progress = nullptr;
    QProgressBar* m_progressBar = nullptr;
    ElidedLabel* m_progressText = nullptr;
    QWidget* m_last = nullptr;
    QLabel* m_lastDate = nullptr;
    QLabel* m_lastSummary = nullptr;
    QLabel* m_never = nullptr;

    QDialog* m_setupGuide = nullptr;
    QDialog* m_restoreSheet = nullptr;
    // The restore sheet's parts, rebuilt with it.
    QStackedWidget* m_restoreBody = nullptr;
    QLabel* m_restoreCount = nullptr;
    QTreeWidget* m_restoreList = nullptr;
    QList<DriveEntry> m_shownEntries;
    QCheckBox* m_overwriteToggle = nullptr;
    QLabel* m_overwriteNote = nullptr;
    QLabel* m_restoreSummaryLabel = nullptr;
    QPushButton* m_restoreButton = nullptr;
};

} // namespace vesperon
