#include "BackupPlan.h"

#include <Platform/Settings.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vesperon {

QString BackupTriggers::toString(BackupPlan::Trigger trigger)
{
    switch (trigger) {
    case BackupPlan::Trigger::onQuit:
        return QStringLiteral("onQuit");
    case BackupPlan::Trigger::onSongSave:
        return QStringLiteral("onSongSave");
    }
    return {};
}

std::optional<BackupPlan::Trigger> BackupTriggers::fromString(const QString& raw)
{
    for (BackupPlan::Trigger trigger : {BackupPlan::Trigger::onQuit, BackupPlan::Trigger::onSongSave})
        if (toString(trigger) == raw)
            return trigger;
    return std::nullopt;
}

std::optional<BackupPlan> BackupPlan::fromJson(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject() || !document.object().value(QStringLiteral("triggers")).isArray())
        return std::nullopt;
    BackupPlan plan;
    plan.triggers.clear();
    for (const QJsonValue& value : document.object().value(QStringLiteral("triggers")).toArray()) {
        const std::optional<Trigger> trigger = BackupTriggers::fromString(value.toString());
        if (!trigger)
            return std::nullopt;
        plan.triggers.insert(*trigger);
    }
    return plan;
}

BackupPlan BackupPlan::stored()
{
    const QVariant value = Settings::value(QStringLiteral("backupPlan"));
    if (!value.isValid())
        return {};
    return fromJson(value.toByteArray()).value_or(BackupPlan{});
}

} // namespace vesperon
