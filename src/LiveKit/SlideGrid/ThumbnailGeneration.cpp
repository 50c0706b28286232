/*
 * Raises the generation before announcing it, so listeners find the new number.
 */
#include "ThumbnailGeneration.h"

namespace vesperon {

void ThumbnailGeneration::invalidate()
{
    ++m_generation;
    m_changes.changed(thumbnailGroup);
}

} // namespace vesperon
