#include "ThreadPriority.h"

#include "Log.h"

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
        // One step below the rest of the process is enough: equal real-time
        // threads never preempt each other, a higher one always does.
        if (param.sched_priority <= sched_get_priority_min(policy))
            return true;
        param.sched_priority -= 1;
        const int error = pthread_setschedparam(pthread_self(), policy, &param);
        if (error != 0)
            qCWarning(lcPlatform) << "thread priority not lowered:" << std::strerror(error);
        return error == 0;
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

} // namespace vesperon::ThreadPriority
