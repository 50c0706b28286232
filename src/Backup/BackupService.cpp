#include "BackupService.h"

#include "BackupLog.h"

#include <QPointer>
#include <QTimer>

namespace vesperon {

BackupService::BackupService(QObject* parent) : QObject(parent), m_plan(BackupPlan::stored()) {}

void BackupService::refreshConnection(std::function<void()> finished)
{
    QTimer::singleShot(0, this, [this, finished = std::move(finished)] {
        const std::optional<QString> account = accountLookup ? accountLookup() : std::nullopt;
        if (account != m_account) {
            m_account = account;
            emit connectionChanged();
        }
        if (finished)
            finished();
    });
}

void BackupService::runIfTriggered(BackupPlan::Trigger trigger, std::function<void()> finished)
{
    if (!m_plan.triggers.contains(trigger) || !isConnected() || !runner) {
        QTimer::singleShot(0, this, [finished = std::move(finished)] {
            if (finished)
                finished();
        });
        return;
    }
    qCInfo(lcBackup) << "backup started for" << BackupTriggers::toString(trigger);
    runner(std::move(finished));
}

} // namespace vesperon

#include "moc_BackupService.cpp"
