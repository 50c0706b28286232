#include "BackupPlan.h"

#include <Platform/JsonValue.h>
#include <Platform/Settings.h>

namespace vesperon {

QString BackupTriggers::toString(BackupPlan::Trigger trigger)
{
    return table.word(trigger);
}

std::optional<BackupPlan::Trigger> BackupTriggers::fromString(const QString& raw)
{
    return table.fromWord(raw);
}

std::optional<BackupPlan> BackupPlan::fromJson(const QByteArray& bytes)
{
    JsonValue document;
    try {
        document = JsonValue::parse(bytes);
    } catch (const JsonValue::SyntaxError&) {
        return std::nullopt;
    }
    const JsonValue* triggers = document.type() == JsonValue::Type::object ? document.find("triggers") : nullptr;
    if (!triggers || triggers->type() != JsonValue::Type::array)
        return std::nullopt;
    BackupPlan plan;
    plan.triggers.clear();
    for (const JsonValue& value : triggers->array()) {
        const std::optional<Trigger> trigger =
            value.type() == JsonValue::Type::string ? BackupTriggers::fromString(value.string()) : std::nullopt;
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
