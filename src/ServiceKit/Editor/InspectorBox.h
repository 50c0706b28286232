#pragma once

#include <SongKit/Model/TextElement.h>
#include <SongKit/Model/TextTemplate.h>

#include <QSizeF>

#include <optional>

namespace vesperon {

// The inspector's position rows: a text box's place and size in pixels of
// the 1920 × 1080 reference screen (0, 0 centred), read from where the box is
// drawn (the template's box while the box follows it) and written back into
// its frame, which from then on keeps its own place. Pure; any thread.
namespace InspectorBox {

enum class Side { x, y, width, height };

struct Change {
    Side side = Side::x;
    double value = 0;
};

// Where the box is drawn, as the reference box, whole pixels.
TextTemplate::Box shownBox(const TextElement& element, const std::optional<TextTemplate>& activeTemplate,
                           const QSizeF& documentSize);
// One value of the shown box replaced; the others are rewritten from their
// rounded forms. The box is placed by hand afterwards.
void applyBoxEdit(TextElement& element, const QSizeF& documentSize, const std::optional<TextTemplate>& activeTemplate,
                  Change change);

// A slider position as the value it stands for: a multiple of 1 / step,
// halves away from zero.
double steppedValue(double value, double step);

} // namespace InspectorBox

} // namespace vesperon
