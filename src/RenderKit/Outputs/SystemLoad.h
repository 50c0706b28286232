#pragma once

#include <Platform/Processes/ThermalState.h>

#include <QString>

#include <cstdint>

namespace vesperon {

// One reading of what the program itself costs the machine: its share of the
// processors since the reading before, its resident memory, the installed
// memory and how hot the machine runs. A plain value; any thread.
struct SystemLoad {
    // 0 to 1, of all active cores together.
    double cpuFraction = 0;
    std::uint64_t memoryBytes = 0;
    std::uint64_t physicalBytes = 0;
    ThermalState thermal = ThermalState::nominal;

    // Nothing used yet, on this machine's installed memory.
    static SystemLoad idle();

    bool operator==(const SystemLoad&) const = default;

    // memoryBytes / physicalBytes, 0 without installed memory.
    double memoryFraction() const;
    // memoryBytes in units of 2^30 bytes.
    double memoryGB() const;
};

namespace ThermalStates {
// "정상", "조금 높음", "높음", "심각"; "알 수 없음" for a value outside the four.
QString label(ThermalState state);
} // namespace ThermalStates

} // namespace vesperon
