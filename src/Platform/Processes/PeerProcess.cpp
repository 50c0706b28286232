#include "PeerProcess.h"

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

std::function<void()> newSessionSetup()
{
    return [] { ::setsid(); };
}

} // namespace vesperon::PeerProcess
