#include "ConfinedChild.h"

#include "ProcessUsage.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace vesperon {

namespace {

void signalGroup(qint64 pid, int signal)
{
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), signal);
}

// Keeps the newest part up to the cap: a program that floods a channel costs
// no more memory than that.
void keepNewest(QByteArray& kept, const QByteArray& more, qint64 cap)
{
    kept += more;
    if (kept.size() > cap)
        kept.remove(0, kept.size() - cap);
}

// Writes all of `text` to a file of /proc; between fork and exec, so only
// system calls and nothing that allocates.
bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
    ::close(fd);
    return written == ssize_t(text.size());
}

// Between fork and exec: a network of its own with nothing in it but a
// loopback that is down, so no request can leave, whatever the input names.
// An unprivileged user gets it inside a user namespace of its own that maps
// the same user, so the files it reads and writes stay the operator's. Where
// the system allows neither, the child keeps the network.
void cutOffNetwork(const QByteArray& uidMap, const QByteArray& gidMap)
{
    if (::unshare(CLONE_NEWNET) == 0)
        return;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return;
    // A map left unwritten would show every file as owned by nobody.
    writeProcFile("/proc/self/setgroups", QByteArrayLiteral("deny"));
    writeProcFile("/proc/self/uid_map", uidMap);
    writeProcFile("/proc/self/gid_map", gidMap);
}

} // namespace

ConfinedChild::~ConfinedChild()
{
    // Also after a normal end: a launcher may have left a helper behind in its group.
    if (m_pid > 0)
        end();
}

bool ConfinedChild::start(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                          const Bounds& bounds)
{
    m_bounds = bounds;
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setWorkingDirectory(workingDirectory);
    m_process.setStandardInputFile(QProcess::nullDevice());
    if (!bounds.readsOutput)
        m_process.setStandardOutputFile(QProcess::nullDevice());
    // Made before the fork: the child may not allocate.
    const QByteArray uidMap = QByteArray::number(::getuid()) + ' ' + QByteArray::number(::getuid()) + " 1\n";
    const QByteArray gidMap = QByteArray::number(::getgid()) + ' ' + QByteArray::number(::getgid()) + " 1\n";
    const rlim_t addressSpace = rlim_t(std::max<qint64>(bounds.addressSpaceBytes, 0));
    const bool withoutNetwork = bounds.withoutNetwork;
    m_process.setChildProcessModifier([uidMap, gidMap, addressSpace, withoutNetwork] {
        // Inherited by everything it starts: input that asks for more fails
        // in the child instead of taking the memory the service needs.
        if (addressSpace > 0) {
            const rlimit limit{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (withoutNetwork)
            cutOffNetwork(uidMap, gidMap);
        // A group of its own, so that what the child starts ends with it;
        // and gone when this thread ends with the program (asked for after
        // the namespaces, whose change of credentials may clear it).
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_process.start();
    if (!m_process.waitForStarted(-1))
        return false;
    m_pid = m_process.processId();
    return true;
}

ConfinedChild::Event ConfinedChild::wait(const QDeadlineTimer& deadline, const std::stop_token& stop)
{
    for (;;) {
        if (!m_output.isEmpty())
            return Event::output;
        if (m_process.state() == QProcess::NotRunning) {
            readChannels();
            return m_output.isEmpty() ? Event::ended : Event::output;
        }
        if (stop.stop_requested())
            return Event::stopRequested;
        if (deadline.hasExpired())
            return Event::deadlinePassed;
        if (holdsTooMuchMemory())
            return Event::overMemory;
        const qint64 remainingMs = deadline.remainingTime();
        const int waitMs = int(remainingMs < 0 ? kPollMs : std::clamp<qint64>(remainingMs, 1, kPollMs));
        if (m_bounds.readsOutput)
            m_process.waitForReadyRead(waitMs);
        else
            m_process.waitForFinished(waitMs);
        readChannels();
    }
}

QByteArray ConfinedChild::takeOutput()
{
    return std::exchange(m_output, {});
}

void ConfinedChild::end(std::chrono::milliseconds grace)
{
    if (m_pid <= 0)
        return;
    if (grace.count() > 0 && m_process.state() != QProcess::NotRunning) {
        signalGroup(m_pid, SIGTERM);
        const QDeadlineTimer graceEnds(grace);
        while (m_process.state() != QProcess::NotRunning && !graceEnds.hasExpired()) {
            m_process.waitForFinished(kPollMs);
            readChannels();
        }
    }
    signalGroup(m_pid, SIGKILL);
    m_process.waitForFinished(-1);
    readChannels();
}

void ConfinedChild::readChannels()
{
    if (m_bounds.readsOutput)
        m_output += m_process.readAllStandardOutput();
    keepNewest(m_errorOutput, m_process.readAllStandardError(), kErrorOutputCap);
}

bool ConfinedChild::holdsTooMuchMemory() const
{
    if (m_bounds.residentBytes <= 0 || m_pid <= 0)
        return false;
    const QString folder = QStringLiteral("/proc/") + QString::number(m_pid);
    const std::optional<ProcessUsage::Reading> reading =
        ProcessUsage::read(folder + QStringLiteral("/stat"), folder + QStringLiteral("/statm"));
    return reading && reading->residentBytes > quint64(m_bounds.residentBytes);
}

} // namespace vesperon
