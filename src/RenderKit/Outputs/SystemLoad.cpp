/*
 * Derives a memory fraction and a size in GB from the byte counts of a load reading, and gives
 * thermal states their Korean labels.
 */
#include "SystemLoad.h"

#include <Platform/Processes/ProcessUsage.h>

namespace vesperon {

SystemLoad SystemLoad::idle()
{
    SystemLoad load;
    load.physicalBytes = ProcessUsage::installedMemoryBytes();
    return load;
}

double SystemLoad::memoryFraction() const
{
    // An installed size of 0 would divide by zero; otherwise 4 GB used of 16 GB gives 0.25.
    if (physicalBytes == 0)
        return 0;
    return static_cast<double>(memoryBytes) / static_cast<double>(physicalBytes);
}

double SystemLoad::memoryGB() const
{
    return static_cast<double>(memoryBytes) / 1073741824.0;
}

namespace ThermalStates {

QString label(ThermalState state)
{
    switch (state) {
    case ThermalState::nominal:
        return QStringLiteral("정상");
    case ThermalState::fair:
        return QStringLiteral("조금 높음");
    case ThermalState::serious:
        return QStringLiteral("높음");
    case ThermalState::critical:
        return QStringLiteral("심각");
    }
    return QStringLiteral("알 수 없음");
}

} // namespace ThermalStates
} // namespace vesperon
