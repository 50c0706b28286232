/*
 * Caches one snapshot keyed by slide pointer and revision; a change in either replaces it, while
 * earlier holders keep theirs.
 */
#include "StagedSlideCopy.h"

#include <Platform/Log/Assert.h>

namespace vesperon {

std::shared_ptr<const Slide> StagedSlideCopy::of(const SlidePtr& slide, int revision)
{
    if (!VESPERON_ASSERT(slide))
        return nullptr;
    if (m_copy && m_source == slide && m_revision == revision)
        return m_copy;
    m_source = slide;
    m_revision = revision;
    m_copy = slide->snapshot();
    return m_copy;
}

} // namespace vesperon
