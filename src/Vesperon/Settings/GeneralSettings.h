#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace vesperon {

class ElidedLabel;
class LiveController;
class SettingsStore;

// The first settings tab: the logo picture of the outputs, and the one
// button that quits the program. Keeps nothing of its own: what it shows
// follows the settings store, and a changed logo goes to the outputs at once.
// Main thread.
class GeneralSettings : public QWidget {
    Q_OBJECT

public:
    GeneralSettings(SettingsStore& settings, LiveController& live, QWidget* parent = nullptr);

    // Ends the program through its own quit control (the quit is allowed first).
    std::function<void()> onQuit;

    static QString noLogoText() { return QStringLiteral("지정 안 됨"); }

private:
    void chooseLogo();
    void clearLogo();
    void showLogo();

    SettingsStore& m_settings;
    LiveController& m_live;
    QLabel* m_preview = nullptr;
    ElidedLabel* m_name = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_problem = nullptr;
};

} // namespace vesperon
