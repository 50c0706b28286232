#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

// What the update controller asks of a software-update framework, and the
// questions such a framework asks back. On Linux the program is updated by
// the system's package manager, so a build carries no framework: nothing is
// ever downloaded or run by the program itself.
class UpdateFramework {
public:
    // The framework's questions; the controller answers every one of them.
    struct Delegate {
        // None: the check may run now; otherwise the refusal's text.
        std::function<std::optional<QString>()> mayPerformCheck;
        std::function<bool()> shouldAskPermissionToCheckAutomatically;
        std::function<void()> didFinishUpdateCycle;
        std::function<bool()> supportsGentleReminders;
        std::function<bool()> shouldShowScheduledUpdateNow;
        std::function<void(bool willShow)> willShowUpdate;
    };

    virtual ~UpdateFramework() = default;

    // None when it started, otherwise the reason it could not.
    virtual std::optional<QString> start(Delegate delegate) = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    // A check the operator asked for; the framework shows its own windows.
    virtual void checkForUpdates() = 0;
    virtual void resetUpdateCycleAfterDelay() = 0;
};

// Makes the framework for a feed and its signing key; none where the build has no framework.
using UpdateFrameworkFactory =
    std::function<std::unique_ptr<UpdateFramework>(const QString& feedAddress, const QString& publicKey)>;

} // namespace vesperon
