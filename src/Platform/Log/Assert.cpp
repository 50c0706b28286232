/*
 * Ends a debug build through qFatal; other builds log critically and return false, which becomes
 * the macro's value.
 */
#include "Assert.h"

#include "Log.h"

#include <QtGlobal>

namespace vesperon {

bool assertionFailed(const char* condition, const char* file, int line)
{
#ifdef QT_DEBUG
    qFatal("assertion failed: %s (%s:%d)", condition, file, line);
#else
    qCCritical(lcPlatform, "assertion failed: %s (%s:%d)", condition, file, line);
#endif
    return false;
}

} // namespace vesperon
