#pragma once

#include <LiveKit/Control/LiveChanges.h>

#include <RenderKit/Slides/SlideTheme.h>
#include <SongKit/Model/TextTemplate.h>

#include <functional>
#include <optional>

namespace vesperon {

// The text template every output restyles slide text with, none for the
// slides' own styles, and the theme the outputs draw with (the standard theme
// with that template). Every assignment, the same template or not, re-themes
// the outputs; observers hear of a different template only. A part of the
// live controller, on the main thread.
class SlideTemplate {
public:
    // retheme: hands the outputs the theme they now draw with (and makes every
    // thumbnail be drawn again).
    SlideTemplate(LiveChanges& changes, std::function<void(const SlideTheme& theme)> retheme);

    const std::optional<TextTemplate>& textTemplate() const { return m_template; }
    void setTemplate(const std::optional<TextTemplate>& value);
    // Hands the outputs the current theme again.
    void applyTemplate();
    // The standard theme with the text template: what every output draws with.
    SlideTheme outputTheme() const;

private:
    LiveChanges& m_changes;
    std::function<void(const SlideTheme&)> m_retheme;
    std::optional<TextTemplate> m_template;
};

} // namespace vesperon
