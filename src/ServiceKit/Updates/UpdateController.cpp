/*
 * Decides when the update framework may check for updates or show them, holding it back during
 * live output and in volunteer mode. start stores the gate and connects the framework, whose
 * questions are then answered through delegate. What was held back is remembered in m_heldBack and
 * shown as waiting in m_status, until retryWhenQuiet finds the program quiet and restarts the
 * cycle. start has to come before the checks, since they ask the gate it stores.
 */
#include "UpdateController.h"

#include "BuildInfo.h"
#include <ServiceKit/ServiceKitLog.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace vesperon {

UpdateController::UpdateController(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
}

UpdateController::~UpdateController() = default;

UpdateController& UpdateController::shared()
{
    // Made on the first call, which needs the application object to exist: it becomes the parent,
    // and the test check reads the program's path from it.
    static UpdateController* instance = [] {
        Configuration configuration;
        configuration.feedAddress = BuildInfo::updateFeedAddress();
        configuration.publicKey = BuildInfo::updatePublicKey();
        // Linux builds are updated by the package manager: there is no framework to make.
        configuration.makeFramework = [](const QString&, const QString&) { return std::unique_ptr<UpdateFramework>(); };
        configuration.isRunningTests = isRunningTests();
        return new UpdateController(std::move(configuration), QCoreApplication::instance());
    }();
    return *instance;
}

bool UpdateController::isRunningTests()
{
    // Any value that is not empty counts, "0" included.
    if (!qEnvironmentVariableIsEmpty("VESPERON_RUNNING_TESTS"))
        return true;
    // Programs named like tst_store or bench_store count as tests without the variable.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return program.startsWith(QLatin1String("tst_")) || program.startsWith(QLatin1String("bench_"));
}

void UpdateController::start(UpdateGate gate,
                             const std::function<void(std::function<void()>)>& installOnLiveOutputEnded)
{
    // The gate and the hook are set before the early returns, so a manual check is refused for the
    // right reason even when no updater runs. A second start replaces the gate but keeps a running
    // updater.
    m_gate = std::move(gate);
    if (installOnLiveOutputEnded) {
        // The hook may be called after the controller is gone; the guarded pointer then makes it
        // do nothing.
        const QPointer<UpdateController> self(this);
        installOnLiveOutputEnded([self] {
            if (self)
                self->retryWhenQuiet();
        });
    }
    if (m_configuration.isRunningTests || m_updater)
        return;
    // Both are needed; without either, start ends here quietly and no framework is made.
    if (m_configuration.feedAddress.isEmpty() || m_configuration.publicKey.isEmpty())
        return;
    std::unique_ptr<UpdateFramework> updater =
        m_configuration.makeFramework
            ? m_configuration.makeFramework(m_configuration.feedAddress, m_configuration.publicKey)
            : nullptr;
    // A value means failure, none means started. A missing factory and one that returns nothing
    // are reported alike.
    const std::optional<QString> failure =
        updater ? updater->start(delegate()) : std::optional<QString>(QStringLiteral("no update framework"));
    if (failure) {
        qCWarning(lcServiceKit).noquote()
            << QStringLiteral("Vesperon: 업데이트 기능을 시작하지 못했습니다 — ") + *failure;
        // The failed framework is destroyed here and m_updater stays empty, so a later start can
        // try again.
        return;
    }
    // Kept only once started. applyUpdaterState does nothing before this point, so its values are
    // fetched here explicitly.
    m_updater = std::move(updater);
    m_status.setAvailable(true);
    applyUpdaterState();
}

UpdateFramework::Delegate UpdateController::delegate()
{
    const QPointer<UpdateController> self(this);
    UpdateFramework::Delegate answers;
    // An answer of none lets the check go ahead; a text holds it back and says why.
    answers.mayPerformCheck = [self]() -> std::optional<QString> {
        return self ? self->holdBackCheck() : std::nullopt;
    };
    answers.shouldAskPermissionToCheckAutomatically = [self] { return self && self->isQuiet(); };
    answers.didFinishUpdateCycle = [self] {
        if (self)
            self->applyUpdaterState();
    };
    answers.supportsGentleReminders = [] { return true; };
    answers.shouldShowScheduledUpdateNow = [self] { return self && self->isQuiet(); };
    answers.willShowUpdate = [self](bool willShow) {
        // Nothing has to be remembered when the update will be shown; otherwise it is marked for a
        // later retry.
        if (!self || willShow)
            return;
        self->m_heldBack = true;
        self->m_status.setWaitingForQuiet(true);
    };
    return answers;
}

bool UpdateController::isQuiet() const
{
    return !m_gate.hasLiveOutput() && !m_gate.isVolunteerMode();
}

void UpdateController::checkForUpdates()
{
    // Live output is named first when several reasons apply. A refusal here sets no held-back
    // mark, so the operator has to ask again.
    if (m_gate.hasLiveOutput())
        showRefusal(RefusalReason::liveOutput);
    else if (m_gate.isVolunteerMode())
        showRefusal(RefusalReason::volunteerMode);
    else if (m_updater)
        m_updater->checkForUpdates();
    else
        showRefusal(RefusalReason::noUpdater);
}

std::optional<QString> UpdateController::holdBackCheck()
{
    std::optional<RefusalReason> reason;
    if (m_gate.hasLiveOutput())
        reason = RefusalReason::liveOutput;
    else if (m_gate.isVolunteerMode())
        reason = RefusalReason::volunteerMode;
    if (!reason)
        return std::nullopt;
    // Unlike a refused manual check, this one is marked, so retryWhenQuiet can make up for it.
    m_heldBack = true;
    m_status.setWaitingForQuiet(true);
    return refusalText(*reason);
}

void UpdateController::setChecksAutomatically(bool checks)
{
    // The status changes even without an updater; a later applyUpdaterState replaces it with the
    // updater's own setting.
    m_status.setChecksAutomatically(checks);
    if (m_updater)
        m_updater->setAutomaticallyChecksForUpdates(checks);
}

void UpdateController::retryWhenQuiet()
{
    // When live output ends in volunteer mode, the mark stays set and the retry waits for another
    // call.
    if (!m_heldBack || !isQuiet() || !m_updater)
        return;
    // Cleared before the cycle is reset, so a check held back again from there on can set the mark
    // anew.
    m_heldBack = false;
    m_status.setWaitingForQuiet(false);
    m_updater->resetUpdateCycleAfterDelay();
}

void UpdateController::applyUpdaterState()
{
    if (!m_updater)
        return;
    m_status.setLastCheck(m_updater->lastUpdateCheckDate());
    m_status.setChecksAutomatically(m_updater->automaticallyChecksForUpdates());
}

void UpdateController::showRefusal(RefusalReason reason)
{
    // With no showAlert set, the refusal passes without a message.
    if (showAlert)
        showAlert(refusalMessage(), refusalText(reason));
}

QString UpdateController::refusalMessage()
{
    return QStringLiteral("지금은 업데이트를 확인할 수 없습니다");
}

QString UpdateController::refusalText(RefusalReason reason)
{
    switch (reason) {
    case RefusalReason::liveOutput:
        return QStringLiteral("송출 중에는 업데이트를 확인하지 않습니다. 송출을 끝낸 뒤 다시 확인하세요.");
    case RefusalReason::volunteerMode:
        return QStringLiteral("봉사자 모드에서는 업데이트를 확인하지 않습니다. 봉사자 모드를 끝낸 뒤 확인하세요.");
    case RefusalReason::noUpdater:
        return QStringLiteral("이 빌드에는 업데이트 기능이 들어 있지 않습니다.");
    }
    return {};
}

} // namespace vesperon

#include "moc_UpdateController.cpp"
