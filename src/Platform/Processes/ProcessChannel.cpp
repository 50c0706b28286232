#include "ProcessChannel.h"

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesperon {

ProcessChannel::ProcessChannel()
{
    // Both ends close on exec: only the descriptor the child setup places
    // survives into the child, and no other program this process starts
    // inherits either end.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
        m_ownEnd = ends[0];
        m_childEnd = ends[1];
    }
}

ProcessChannel::~ProcessChannel()
{
    if (m_ownEnd >= 0)
        ::close(m_ownEnd);
    closeChildEnd();
}

int ProcessChannel::takeOwnEnd()
{
    const int end = m_ownEnd;
    m_ownEnd = -1;
    return end;
}

std::function<void()> ProcessChannel::childSetup() const
{
    const int end = m_childEnd;
    return [end] {
        // The child ends with us even when it no longer reads the channel.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (end < 0)
            return;
        if (end == childDescriptor) {
            // Already in place: dup2 would leave close-on-exec set.
            ::fcntl(end, F_SETFD, 0);
            return;
        }
        // dup2 clears close-on-exec on the copy; the original closes at exec.
        ::dup2(end, childDescriptor);
    };
}

void ProcessChannel::closeChildEnd()
{
    if (m_childEnd >= 0)
        ::close(m_childEnd);
    m_childEnd = -1;
}

int ProcessChannel::inheritedEnd()
{
    struct stat status {};
    if (::fstat(childDescriptor, &status) != 0 || !S_ISSOCK(status.st_mode))
        return -1;
    // The web engine starts processes of its own; none of them gets the channel.
    ::fcntl(childDescriptor, F_SETFD, FD_CLOEXEC);
    return childDescriptor;
}

} // namespace vesperon
