/*
 * Edits one group's name, colour and slide list. Slides from stored bytes are decoded, given new
 * identifiers and then passed through insert(), which settles the position.
 */
#include "SlideGroup.h"

#include "GroupPreset.h"
#include "Slide.h"
#include "SongCodec.h"

#include <Platform/Log/Assert.h>

#include <algorithm>

namespace vesperon {

SlideGroup::SlideGroup(QString uuid_, QString name_, RVColor color_, QList<SlidePtr> slides_)
    : uuid(std::move(uuid_)), name(std::move(name_)), color(color_), slides(std::move(slides_))
{
}

void SlideGroup::apply(const GroupPreset& preset)
{
    name = preset.name;
    color = preset.color;
}

void SlideGroup::insert(const SlidePtr& slide, std::optional<qsizetype> at)
{
    if (!VESPERON_ASSERT(slide))
        return;
    // With 4 slides, position 10 becomes 4, the end; only the upper bound is clamped.
    slides.insert(std::min(at.value_or(slides.size()), slides.size()), slide);
}

SlidePtr SlideGroup::insertSlide(const QByteArray& data, std::optional<qsizetype> at)
{
    SlidePtr slide;
    try {
        slide = SongCodec::decodeSlide(data);
    } catch (const SongCodec::Error&) {
        // Whatever was pasted is not a slide: nothing to insert, nothing to report.
        return nullptr;
    }
    // Done before inserting, so pasting the same bytes twice never puts two slides with one uuid
    // into the group.
    slide->assignNewIdentity();
    insert(slide, at);
    return slide;
}

} // namespace vesperon
