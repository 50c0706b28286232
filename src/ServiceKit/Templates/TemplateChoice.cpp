/*
 * Stores the chosen id first and then reads active() back, so the outputs get the store's answer
 * rather than the raw id.
 */
#include "TemplateChoice.h"

#include <ServiceKit/Templates/TemplateStore.h>

#include <LiveKit/LiveController.h>

namespace vesperon::TemplateChoice {

void choose(TemplateStore& templates, LiveController& live, const std::optional<QUuid>& id)
{
    templates.setActiveID(id);
    live.setTextTemplate(templates.active());
}

} // namespace vesperon::TemplateChoice
