#pragma once

#include <Vesperon/Control/WelcomeKeys.h>

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vesperon {

class UpdateController;

// The last tab of the settings window: which version runs, the way back to
// the welcome guide, the update state, and the privacy, trademark and
// open-source notices. Owns nothing but the welcome guide's flag.
class AboutSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit AboutSettingsView(UpdateController& updates, QWidget* parent = nullptr);

    // "2.1 (57)"; "개발 빌드" without a version; no parentheses without a build number.
    static QString versionText(const QString& version, const QString& buildNumber);
    static QString versionText();
    static QString lastCheckText(const std::optional<QDateTime>& lastCheck);

    static QString welcomeKey() { return WelcomeKeys::seen.name(); }

signals:
    // The welcome guide is to be shown again over the control window.
    void welcomeRequested();

private:
    void showUpdateStatus();

    UpdateController& m_updates;
    QWidget* m_availableSection = nullptr;
    QLabel* m_unavailableLabel = nullptr;
    QCheckBox* m_automaticToggle = nullptr;
    QLabel* m_lastCheckLabel = nullptr;
    QWidget* m_waitingRow = nullptr;
};

} // namespace vesperon
