#include "PeerProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace vesperon::PeerProcess {

std::optional<Credentials> ofSocket(qintptr socketDescriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials || credentials.pid <= 0)
        return std::nullopt;
    return Credentials{qint64(credentials.pid), quint32(credentials.uid)};
}

quint32 ownUserID()
{
    return quint32(::getuid());
}

bool kill(qint64 pid)
{
    // 0 and negative ids name process groups: never ours to end here.
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

bool exists(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool hasEnded(qint64 pid)
{
    if (!exists(pid))
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the command name, which may itself hold ") ".
    const QByteArray line = stat.read(4096);
    const qsizetype name = line.lastIndexOf(')');
    return name > 0 && line.size() > name + 2 && (line.at(name + 2) == 'Z' || line.at(name + 2) == 'X');
}

std::function<void()> newSessionSetup()
{
    return [] { ::setsid(); };
}

} // namespace vesperon::PeerProcess
