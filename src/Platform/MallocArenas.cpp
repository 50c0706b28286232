#include "MallocArenas.h"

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

} // namespace vesperon::MallocArenas
