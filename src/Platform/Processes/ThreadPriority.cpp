#include "ThreadPriority.h"

#include <Platform/Log/Log.h>

#include <cerrno>
#include <cstring>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vesperon::ThreadPriority {

bool lowerCurrentThread()
{
    int policy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return false;
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        // Out of the real-time class altogether, not one step below the rest
        // of the process: real-time work that fills the cores starves every
        // normal thread of the machine, and the kernel then runs those in
        // bursts of tens of milliseconds that hold off every real-time thread,
        // the GUI thread included. Leaving it needs no privilege.
        const sched_param normal{};
        const int error = pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
        if (error != 0) {
            qCWarning(lcPlatform) << "thread priority not lowered:" << std::strerror(error);
            return false;
        }
    }
    // On Linux the nice value belongs to the thread, not the process.
    const pid_t thread = pid_t(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno != 0)
        return false;
    if (nice >= kBackgroundNice)
        return true;
    if (setpriority(PRIO_PROCESS, id_t(thread), kBackgroundNice) != 0) {
        qCWarning(lcPlatform) << "thread nice value not raised:" << std::strerror(errno);
        return false;
    }
    return true;
}

void lowerCurrentPoolThread()
{
    // Tried once per thread, refused or not: a refusal would only be repeated.
    thread_local bool tried = false;
    if (tried)
        return;
    tried = true;
    lowerCurrentThread();
}

} // namespace vesperon::ThreadPriority
