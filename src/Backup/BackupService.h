#pragma once

#include "BackupPlan.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

// The cloud backup as the application shell uses it: the plan, whether an
// account is signed in, the refresh of that sign-in and the run a trigger
// asks for. The Google sign-in, the Drive transport and the manifest arrive
// with the backup's own issue (#21): until then no account can be signed in,
// so no run starts. Lives on the main thread.
class BackupService : public QObject {
    Q_OBJECT

public:
    // The one backup run, handed in by the backup issue's transport; calls
    // finished when the run has ended, whatever its outcome.
    using Runner = std::function<void(std::function<void()> finished)>;

    explicit BackupService(QObject* parent = nullptr);

    const BackupPlan& plan() const { return m_plan; }
    bool isConnected() const { return m_account.has_value(); }
    const std::optional<QString>& account() const { return m_account; }

    // Asks the sign-in for the account. finished is called on the main thread.
    void refreshConnection(std::function<void()> finished = {});
    // Runs a full backup when the plan holds the trigger and an account is
    // signed in; finished is called afterwards, on a later turn of the event
    // loop, in every case.
    void runIfTriggered(BackupPlan::Trigger trigger, std::function<void()> finished);

    // The sign-in: answers the signed-in account's address, or none.
    std::function<std::optional<QString>()> accountLookup;
    Runner runner;

signals:
    void connectionChanged();

private:
    BackupPlan m_plan;
    std::optional<QString> m_account;
};

} // namespace vesperon
