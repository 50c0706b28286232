#include "ProcessUsage.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace vesperon::ProcessUsage {

namespace {

// Fields of /proc/<pid>/stat after the command name, counted from "state" as 0
// (proc(5) numbers them from 1 with pid; utime is field 14, stime field 15).
constexpr int utimeAfterName = 11;
constexpr int stimeAfterName = 12;
// /proc/<pid>/statm: size resident shared text lib data dt, in pages.
constexpr int residentField = 1;

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Both files are one short line; a bound keeps a strange file harmless.
    return file.read(4096);
}

} // namespace

std::optional<Reading> read(const QString& statPath, const QString& statmPath)
{
    const QByteArray stat = readSmallFile(statPath);
    const QByteArray statm = readSmallFile(statmPath);
    // The command name is in parentheses and may itself hold spaces and ')'.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0 || statm.isEmpty())
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    const QList<QByteArray> pages = statm.simplified().split(' ');
    if (fields.size() <= stimeAfterName || pages.size() <= residentField)
        return std::nullopt;
    bool okUser = false, okSystem = false, okResident = false;
    const qulonglong userTicks = fields.at(utimeAfterName).toULongLong(&okUser);
    const qulonglong systemTicks = fields.at(stimeAfterName).toULongLong(&okSystem);
    const qulonglong residentPages = pages.at(residentField).toULongLong(&okResident);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!okUser || !okSystem || !okResident || ticksPerSecond <= 0 || pageSize <= 0)
        return std::nullopt;
    Reading reading;
    reading.cpuSeconds = static_cast<double>(userTicks + systemTicks) / static_cast<double>(ticksPerSecond);
    reading.residentBytes = residentPages * static_cast<std::uint64_t>(pageSize);
    return reading;
}

std::optional<Reading> read()
{
    return read(QStringLiteral("/proc/self/stat"), QStringLiteral("/proc/self/statm"));
}

std::uint64_t installedMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

int activeProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}

} // namespace vesperon::ProcessUsage
