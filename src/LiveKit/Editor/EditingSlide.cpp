/*
 * Stores a different index before announcing it, so listeners read the new one.
 */
#include "EditingSlide.h"

namespace vesperon {

void EditingSlide::setIndex(std::optional<int> index)
{
    if (m_index == index)
        return;
    m_index = index;
    if (m_changed)
        m_changed();
}

} // namespace vesperon
