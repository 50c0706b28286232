#pragma once

#include <Platform/EnumTable.h>

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace vesperon {

// When the cloud backup starts by itself. The parts it copies and the folder
// name arrive with the backup's own issue (#21); the triggers are what the
// application's quit handling reads. Stored under "backupPlan" as the bytes
// of one JSON object.
struct BackupPlan {
    enum class Trigger { onQuit, onSongSave };

    // The default plan backs up on quit.
    QSet<Trigger> triggers{Trigger::onQuit};

    bool operator==(const BackupPlan&) const = default;

    // The plan stored in user defaults, or the default plan when none is readable.
    static BackupPlan stored();
    // The stored form's triggers; none when the bytes hold no readable plan.
    static std::optional<BackupPlan> fromJson(const QByteArray& bytes);
};

namespace BackupTriggers {
inline constexpr auto table = makeEnumTable<BackupPlan::Trigger>({
    {BackupPlan::Trigger::onQuit, "onQuit"},
    {BackupPlan::Trigger::onSongSave, "onSongSave"},
});
QString toString(BackupPlan::Trigger trigger);
std::optional<BackupPlan::Trigger> fromString(const QString& raw);
} // namespace BackupTriggers

} // namespace vesperon
