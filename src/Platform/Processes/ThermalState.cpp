#include "ThermalState.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>

namespace vesperon::ThermalStates {

namespace {

std::optional<qint64> readNumber(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const qint64 value = file.read(64).trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QByteArray readWord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64).trimmed();
}

ThermalState zoneState(const QDir& zone)
{
    // A zone whose sensor cannot be read (some report an error while suspended) says nothing.
    const std::optional<qint64> temperature = readNumber(zone.filePath(QStringLiteral("temp")));
    if (!temperature)
        return ThermalState::nominal;
    ThermalState state = ThermalState::nominal;
    const QStringList trips =
        zone.entryList({QStringLiteral("trip_point_*_type")}, QDir::Files | QDir::System, QDir::Name);
    for (const QString& typeFile : trips) {
        const QString prefix = typeFile.chopped(int(sizeof("type") - 1));
        const std::optional<qint64> tripTemperature = readNumber(zone.filePath(prefix + QStringLiteral("temp")));
        // Disabled trip points read as 0 or below on some machines.
        if (!tripTemperature || *tripTemperature <= 0 || *temperature < *tripTemperature)
            continue;
        const QByteArray type = readWord(zone.filePath(typeFile));
        ThermalState reached = ThermalState::nominal;
        if (type == "critical")
            reached = ThermalState::critical;
        else if (type == "hot")
            reached = ThermalState::serious;
        else if (type == "passive")
            reached = ThermalState::fair;
        state = std::max(state, reached);
    }
    return state;
}

} // namespace

ThermalState read(const QString& root)
{
    const QDir folder(root);
    ThermalState worst = ThermalState::nominal;
    const QStringList zones = folder.entryList({QStringLiteral("thermal_zone*")},
                                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : zones)
        worst = std::max(worst, zoneState(QDir(folder.filePath(name))));
    return worst;
}

} // namespace vesperon::ThermalStates
