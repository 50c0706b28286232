#pragma once

#include "UpdateFramework.h"
#include "UpdateStatus.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vesperon {

// Whether updates must keep quiet now: nothing may pop up during a service.
struct UpdateGate {
    std::function<bool()> hasLiveOutput = [] { return false; };
    std::function<bool()> isVolunteerMode = [] { return false; };
};

// Holds every update check and prompt back while any output is live or
// volunteer mode is on, remembers that it did, and lets the framework try
// again shortly after live output ends. Refuses the manual check with an
// alert in those situations. Main thread.
class UpdateController : public QObject {
    Q_OBJECT

public:
    enum class RefusalReason { liveOutput, volunteerMode, noUpdater };

    struct Configuration {
        // The build's update feed and signing key; builds from source have neither.
        QString feedAddress;
        QString publicKey;
        UpdateFrameworkFactory makeFramework;
        bool isRunningTests = false;
    };

    explicit UpdateController(Configuration configuration, QObject* parent = nullptr);
    ~UpdateController() override;

    // The program's instance: the build's feed and key, no framework.
    static UpdateController& shared();
    // A test program, or a run the test scripts started.
    static bool isRunningTests();

    const UpdateStatus& status() const { return m_status; }
    UpdateStatus& status() { return m_status; }

    // Called once by the start-up sequence; again only re-wires the gate.
    // installOnLiveOutputEnded receives the callback the live controller is to
    // call when live output ends (replacing any earlier one).
    void start(UpdateGate gate, const std::function<void(std::function<void()>)>& installOnLiveOutputEnded);

    void checkForUpdates();
    void setChecksAutomatically(bool checks);
    void retryWhenQuiet();

    // The framework's question "may a check run now?": none or the refusal's text.
    std::optional<QString> holdBackCheck();

    static QString refusalMessage();
    static QString refusalText(RefusalReason reason);

    // How a refusal is shown: the views install a modal alert; empty, nothing is shown.
    std::function<void(const QString& message, const QString& informative)> showAlert;

    bool isHeldBack() const { return m_heldBack; }
    bool hasUpdater() const { return m_updater != nullptr; }

private:
    bool isQuiet() const;
    void showRefusal(RefusalReason reason);
    void applyUpdaterState();
    UpdateFramework::Delegate delegate();

    Configuration m_configuration;
    UpdateStatus m_status;
    UpdateGate m_gate;
    std::unique_ptr<UpdateFramework> m_updater;
    bool m_heldBack = false;
};

} // namespace vesperon
