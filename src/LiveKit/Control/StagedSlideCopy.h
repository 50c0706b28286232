#pragma once

#include <SongKit/Model/Slide.h>

#include <memory>

namespace vesperon {

// The copy of the staged slide that the preview shows. The preview is drawn
// again at every change of the live fields, so the copy is made once per
// slide and content revision of the open song, not once per drawing; a copy
// never changes when the open song is edited, and an edit makes a new one.
// Main thread.
class StagedSlideCopy {
public:
    // The copy of `slide` as it is at `revision`; none for no slide.
    std::shared_ptr<const Slide> of(const SlidePtr& slide, int revision);

private:
    SlidePtr m_source;
    std::shared_ptr<const Slide> m_copy;
    int m_revision = 0;
};

} // namespace vesperon
