#pragma once

#include <QString>

namespace vesperon {

// How hot the machine runs, in four steps. Linux has no such summary, so it is
// read from the kernel's thermal zones: each zone's temperature against its own
// trip points (passive → fair, hot → serious, critical → critical). The worst
// zone counts; a machine without zones is nominal. Any thread.
enum class ThermalState { nominal, fair, serious, critical };

namespace ThermalStates {
// root: the sysfs thermal class folder; tests give a folder of their own.
ThermalState read(const QString& root = QStringLiteral("/sys/class/thermal"));
} // namespace ThermalStates

} // namespace vesperon
