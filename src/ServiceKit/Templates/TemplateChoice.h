#pragma once

#include <QUuid>

#include <optional>

namespace vesperon {

class LiveController;
class TemplateStore;

// The choice of the active template from a menu: the store remembers it, and
// the outputs then draw with what the store answers as active, so that they
// never show a template the store does not hold. Main thread.
namespace TemplateChoice {

// `id` none: the slides' own style ("원본 스타일").
void choose(TemplateStore& templates, LiveController& live, const std::optional<QUuid>& id);

} // namespace TemplateChoice
} // namespace vesperon
