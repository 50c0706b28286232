#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vesperon {

// The program's own processor time and resident memory, and the machine's
// installed memory and active processors, read from /proc/self and sysconf.
// Reads the kernel anew on every call; any thread, never blocks for long.
namespace ProcessUsage {

struct Reading {
    // User plus system time of every thread the process has had, ended ones included.
    double cpuSeconds = 0;
    std::uint64_t residentBytes = 0;

    bool operator==(const Reading&) const = default;
};

// Nothing when /proc cannot be read or makes no sense.
std::optional<Reading> read();
// Reads the two files given; the seam the tests use.
std::optional<Reading> read(const QString& statPath, const QString& statmPath);
std::uint64_t installedMemoryBytes();
int activeProcessorCount();

} // namespace ProcessUsage
} // namespace vesperon
