/*
 * Hands out the caption priorities and their display labels, both taken from the header's table.
 */
#include "CaptionPriority.h"

namespace vesperon::CaptionPriorities {

const QList<CaptionPriority>& allCases()
{
    static const QList<CaptionPriority> cases = table.values();
    return cases;
}

QString label(CaptionPriority priority)
{
    return table.label(priority);
}

} // namespace vesperon::CaptionPriorities
