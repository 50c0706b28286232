/*
 * Turns a template draft into what a property form shows, and each edit back into a new draft.
 * isOn reads a section's switch from the draft and switched writes it, with the two agreeing on
 * what counts as off. The number helpers bring typed or slid values into range; withBoxValue
 * stores what it is given unchecked, so heldBoxValue belongs before it. Drafts and boxes are taken
 * by value, so the caller's own copy stays as it was.
 */
#include "TemplateForm.h"

#include <algorithm>
#include <cmath>

namespace vesperon::TemplateForm {

namespace {

constexpr RVColor kWhite{1, 1, 1, 1};

// Only the flag varies: radius 24 and offset 2, -2 are the same whether the shadow is on or off.
TextTemplate::ShadowStyle defaultShadow(bool enabled)
{
    return TextTemplate::ShadowStyle{enabled, 24, RVColor::black, 2, -2};
}

TextTemplate::StrokeStyle defaultStroke(bool enabled)
{
    return TextTemplate::StrokeStyle{enabled, 3, RVColor::black};
}

} // namespace

QString title(Section section)
{
    switch (section) {
    case Section::font:
        return QStringLiteral("글꼴");
    case Section::size:
        return QStringLiteral("글자 크기");
    case Section::lineSpacing:
        return QStringLiteral("행간");
    case Section::textColor:
        return QStringLiteral("글자 색");
    case Section::alignment:
        return QStringLiteral("가로 정렬");
    case Section::verticalAlignment:
        return QStringLiteral("세로 정렬");
    case Section::box:
        return QStringLiteral("텍스트 상자 위치");
    case Section::allCaps:
        return QStringLiteral("모두 대문자 (영문)");
    case Section::shadow:
        return QStringLiteral("그림자");
    case Section::stroke:
        return QStringLiteral("외곽선");
    }
    // Reached only by a value outside the enumerators. With no default case, the compiler can warn
    // when a new section is not handled.
    return {};
}

const QList<Section>& overrideSections()
{
    // Built on the first call and kept, so the returned reference stays valid. Capitals, shadow
    // and stroke are left out.
    static const QList<Section> sections{Section::font,      Section::size,      Section::lineSpacing,
                                         Section::textColor, Section::alignment, Section::verticalAlignment,
                                         Section::box};
    return sections;
}

bool isOn(const TextTemplate& draft, Section section)
{
    switch (section) {
    case Section::font:
        return draft.fontName.has_value();
    case Section::size:
        return draft.fontSize.has_value();
    case Section::lineSpacing:
        return draft.lineSpacing.has_value();
    case Section::textColor:
        return draft.textColor.has_value();
    case Section::alignment:
        return draft.alignment.has_value();
    case Section::verticalAlignment:
        return draft.verticalAlignment.has_value();
    case Section::box:
        return draft.box.has_value();
    case Section::allCaps:
        // Unset and an explicit false both show as off.
        return draft.allCaps == true;
    case Section::shadow:
        // Having a style is not enough: switched stores one in both directions, so the flag inside
        // it decides.
        return draft.shadow && draft.shadow->isEnabled;
    case Section::stroke:
        return draft.stroke && draft.stroke->isEnabled;
    }
    return false;
}

TextTemplate switched(TextTemplate draft, Section section, bool on, const TextTemplate::Box& defaultBox)
{
    switch (section) {
    case Section::font:
        // Turning on keeps a font already set, so doing it twice changes nothing. Turning off
        // drops the name; on again then starts from Helvetica, not from the earlier font.
        draft.fontName = on ? std::optional(draft.fontName.value_or(QStringLiteral("Helvetica"))) : std::nullopt;
        break;
    case Section::size:
        // With 120 set, on leaves 120; off and on again gives 90.
        draft.fontSize = on ? std::optional(draft.fontSize.value_or(90)) : std::nullopt;
        break;
    case Section::lineSpacing:
        // Turning off leaves lineSpacingScale alone, and a factor dropped by turning on does not
        // come back.
        draft.lineSpacing = on ? std::optional(draft.lineSpacing.value_or(0)) : std::nullopt;
        // The older factor would act besides the fixed spacing.
        if (on)
            draft.lineSpacingScale.reset();
        break;
    case Section::textColor:
        draft.textColor = on ? std::optional(draft.textColor.value_or(kWhite)) : std::nullopt;
        break;
    case Section::alignment:
        draft.alignment = on ? std::optional(draft.alignment.value_or(TextTemplate::Alignment::center)) : std::nullopt;
        break;
    case Section::verticalAlignment:
        draft.verticalAlignment =
            on ? std::optional(draft.verticalAlignment.value_or(VerticalAlignment::middle)) : std::nullopt;
        break;
    case Section::box:
        draft.box = on ? std::optional(draft.box.value_or(defaultBox)) : std::nullopt;
        break;
    case Section::allCaps:
        draft.allCaps = on ? std::optional(true) : std::nullopt;
        break;
    case Section::shadow:
        // The whole style is replaced, so a radius or offset set elsewhere is lost, even when the
        // switch was already in that position.
        draft.shadow = defaultShadow(on);
        break;
    case Section::stroke:
        draft.stroke = defaultStroke(on);
        break;
    }
    return draft;
}

double typedFontSize(double typed)
{
    // Both limits are whole numbers, so the result is whole too: 90.5 gives 91, and 7.2 becomes 7
    // and is then raised to 8.
    return std::clamp(std::round(typed), 8.0, 400.0);
}

double slidFontSize(double value)
{
    // Rounding last cannot leave the range, as its ends are whole: 219.6 gives 220. A typed size
    // of 300 put through here would shrink to 220.
    return std::round(std::clamp(value, 24.0, 220.0));
}

double typedLineSpacing(double committed)
{
    // Not rounded, so 12.5 stays 12.5.
    return std::clamp(committed, 0.0, 400.0);
}

double slidLineSpacing(double value)
{
    // Narrower than the typed range, and whole: 12.5 gives 13, 150 gives 120.
    return std::round(std::clamp(value, 0.0, 120.0));
}

QString label(BoxField field)
{
    switch (field) {
    case BoxField::x:
        return QStringLiteral("X");
    case BoxField::y:
        return QStringLiteral("Y");
    case BoxField::width:
        return QStringLiteral("폭");
    case BoxField::height:
        return QStringLiteral("높이");
    }
    return {};
}

QString tooltip(BoxField field)
{
    switch (field) {
    case BoxField::x:
        return QStringLiteral("0이면 가로 가운데 · 음수는 왼쪽, 양수는 오른쪽");
    case BoxField::y:
        return QStringLiteral("0이면 세로 가운데 · 음수는 위, 양수는 아래");
    case BoxField::width:
        return QStringLiteral("상자 너비");
    case BoxField::height:
        return QStringLiteral("상자 높이");
    }
    return {};
}

double minimum(BoxField field)
{
    switch (field) {
    case BoxField::x:
        // The positions are offsets from the centre, so their range runs equally far both ways.
        return -1920;
    case BoxField::y:
        return -1080;
    case BoxField::width:
    case BoxField::height:
        // Keeps a box from shrinking to nothing or taking a negative size.
        return 10;
    }
    return 0;
}

double maximum(BoxField field)
{
    return field == BoxField::x || field == BoxField::width ? 1920 : 1080;
}

double heldBoxValue(BoxField field, double value, bool fromSlider)
{
    // A slid 10.4 becomes 10 while a typed 10.4 stays; a slid -1920.6 rounds to -1921 and is held
    // at -1920.
    return std::clamp(fromSlider ? std::round(value) : value, minimum(field), maximum(field));
}

TextTemplate::Box withBoxValue(TextTemplate::Box box, BoxField field, double value)
{
    switch (field) {
    case BoxField::x:
        box.x = value;
        break;
    case BoxField::y:
        box.y = value;
        break;
    case BoxField::width:
        box.width = value;
        break;
    case BoxField::height:
        box.height = value;
        break;
    }
    return box;
}

QString boxSizeNote(const TextTemplate& draft)
{
    return draft.fontSize ? QStringLiteral("글자 크기를 직접 정해 두어서 상자를 바꿔도 글자는 그대로입니다")
                          : QStringLiteral("상자 높이를 바꾸면 글자도 같은 비율로 커지고 작아집니다");
}

QString currentFont(const TextTemplate& draft)
{
    // The same fallback as in switched, so turning the font switch on stores the name already
    // shown.
    return draft.fontName.value_or(QStringLiteral("Helvetica"));
}

QList<FontMenuEntry> fontMenuEntries(const QString& current, const QStringList& preferred, const QStringList& others)
{
    // With current A, preferred B and others C, the menu reads A, separator, B, separator, C. The
    // two lists are not compared, so a name in both gets an entry in each.
    QList<FontMenuEntry> entries;
    // Without this entry the menu would have nothing checked for a font found in neither list.
    if (!preferred.contains(current) && !others.contains(current)) {
        entries.append({FontMenuEntry::Kind::item, current, false, true});
        entries.append({FontMenuEntry::Kind::separator, {}, false, false});
    }
    for (const QString& name : preferred)
        entries.append({FontMenuEntry::Kind::item, name, true, name == current});
    if (!preferred.isEmpty())
        entries.append({FontMenuEntry::Kind::separator, {}, false, false});
    for (const QString& name : others)
        entries.append({FontMenuEntry::Kind::item, name, true, name == current});
    return entries;
}

} // namespace vesperon::TemplateForm
