#pragma once

#include <SongKit/Model/TextTemplate.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesperon {

// The rules of the template property form: what each switch shows and
// writes, how the sliders and fields hold their numbers, and the font menu.
// The form keeps nothing of its own: every rule takes the draft and answers a
// new one. Pure functions; any thread.
namespace TemplateForm {

enum class Section { font, size, lineSpacing, textColor, alignment, verticalAlignment, box, allCaps, shadow, stroke };

// "글꼴", "글자 크기", …, "모두 대문자 (영문)", "그림자", "외곽선".
QString title(Section section);
// The seven sections with their controls below their switch, in form order.
const QList<Section>& overrideSections();

// Whether the section's switch shows as on for the draft.
bool isOn(const TextTemplate& draft, Section section);
// The draft after the switch is turned on or off. `defaultBox` is the box
// the box section starts from when the draft has none. The shadow and
// outline switches store their default style, enabled or not, in both
// directions; "모두 대문자" off leaves capitals unset, not false.
TextTemplate switched(TextTemplate draft, Section section, bool on, const TextTemplate::Box& defaultBox);

// Rounded halves away from zero, then held to 8…400.
double typedFontSize(double typed);
// The slider's 24…220, whole points.
double slidFontSize(double value);
// Held to 0…400 as committed (one decimal from the field).
double typedLineSpacing(double committed);
double slidLineSpacing(double value);

enum class BoxField { x, y, width, height };
// "X", "Y", "폭", "높이".
QString label(BoxField field);
QString tooltip(BoxField field);
double minimum(BoxField field);
double maximum(BoxField field);
// A box field's value held to its range; a slider's value is rounded first.
double heldBoxValue(BoxField field, double value, bool fromSlider);
TextTemplate::Box withBoxValue(TextTemplate::Box box, BoxField field, double value);
// The note under the box rows: text of a fixed size stays as it is.
QString boxSizeNote(const TextTemplate& draft);

// One entry of the font menu.
struct FontMenuEntry {
    enum class Kind { item, separator };
    Kind kind = Kind::item;
    QString title;
    bool isEnabled = true;
    bool isChecked = false;

    bool operator==(const FontMenuEntry&) const = default;
};
// The font shown for the draft: its own, else "Helvetica".
QString currentFont(const TextTemplate& draft);
// A font in neither list first (checked, disabled), then the preferred
// fonts, a separator when there were any, then the others.
QList<FontMenuEntry> fontMenuEntries(const QString& current, const QStringList& preferred, const QStringList& others);

} // namespace TemplateForm
} // namespace vesperon
