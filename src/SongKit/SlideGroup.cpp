/*
 * Stores a group's name, colour and slides, moving the arguments into its fields.
 */
#include "SlideGroup.h"

#include "Slide.h"

namespace vesperon {

SlideGroup::SlideGroup(QString uuid_, QString name_, RVColor color_, QList<SlidePtr> slides_)
    : uuid(std::move(uuid_)), name(std::move(name_)), color(color_), slides(std::move(slides_))
{
}

} // namespace vesperon
