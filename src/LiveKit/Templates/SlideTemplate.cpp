/*
 * Holds the text template and hands out a theme built from it. The template is assigned before the
 * re-theming, because outputTheme reads the stored one.
 */
#include "SlideTemplate.h"

#include <utility>

namespace vesperon {

SlideTemplate::SlideTemplate(LiveChanges& changes, std::function<void(const SlideTheme& theme)> retheme)
    : m_changes(changes), m_retheme(std::move(retheme))
{
}

void SlideTemplate::setTemplate(const std::optional<TextTemplate>& value)
{
    const LiveChanges::Settle settle(m_changes);
    m_changes.assign(m_template, value, templateGroup);
    applyTemplate();
}

void SlideTemplate::applyTemplate()
{
    const LiveChanges::Settle settle(m_changes);
    // Calling an empty std::function throws, so without a callback this does nothing.
    if (m_retheme)
        m_retheme(outputTheme());
}

SlideTheme SlideTemplate::outputTheme() const
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = m_template;
    return theme;
}

} // namespace vesperon
