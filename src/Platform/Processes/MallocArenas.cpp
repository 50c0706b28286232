#include "MallocArenas.h"

#include "ProcessPools.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <cstdlib>

#include <malloc.h>

namespace vesperon::MallocArenas {

bool bound()
{
    // glibc has read it already; an operator's or a measurement's choice stands.
    if (std::getenv("MALLOC_ARENA_MAX"))
        return false;
    return mallopt(M_ARENA_MAX, kArenaLimit) == 1;
}

void giveBackFreedSoon()
{
    static std::atomic<bool> pending{false};
    if (pending.exchange(true) || !QCoreApplication::instance())
        return;
    // After the players' own threads have let go of what they held.
    QTimer::singleShot(kGiveBackDelayMs, QCoreApplication::instance(), [] {
        ProcessPools::background().start([] {
            pending = false;
            malloc_trim(0);
        });
    });
}

} // namespace vesperon::MallocArenas
