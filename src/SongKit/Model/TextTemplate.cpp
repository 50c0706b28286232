/*
 * Restyles lyric text from optional overrides, works out where the text box lands on a slide, and
 * converts the record to and from JSON. Bytes pass through parseObject into read, which checks the
 * id and alignments and turns older box units into the centred form; write emits only that form.
 * apply works on a copy in a fixed order: capitals, font, colour, paragraph style, then removal of
 * outline and shadow. frame and boxFontScale both take the box from Box::rect, so the place and
 * the enlargement of text agree on one rectangle.
 */
#include "TextTemplate.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include "SongDecoder.h"
#include "SongEncoder.h"

#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>

#include <QHash>
#include <QHashFunctions>
#include <QRegularExpression>

#include <cmath>

namespace vesperon {

namespace {

// The same numbers as Box::canvas() in the header, written out separately, so both must change
// together. Stored boxes are measured in these points: another canvas size would move saved boxes.
constexpr double canvasWidth = 1920;
constexpr double canvasHeight = 1080;
// Text without a font of its own is taken to be the system font at this size.
constexpr double fallbackPointSize = 48;
// Box sides and heights at or below this many points do not scale text.
constexpr double minimumSide = 1;

// Halves away from zero.
double rounded(double value)
{
    // 2.5 gives 3 and -2.5 gives -3, so offsets to either side of the centre round alike.
    return std::round(value);
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The canonical form the stored "id" must have; parsing alone would also take
// braces and other spellings.
bool isUuidText(const QString& text)
{
    // Built on the first call and then reused; the language makes concurrent first calls
    // initialise it once.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(text).hasMatch();
}

void writeNumber(JsonWriter& out, std::string_view key, const std::optional<double>& value)
{
    // Key and value are left out together, so an unset property is an absent key and not a null.
    if (!value)
        return;
    out.key(key);
    out.value(*value);
}

void writeShadow(JsonWriter& out, const TextTemplate::ShadowStyle& shadow)
{
    // The calls follow the ascending key order of the stored form; a new field goes in at its
    // alphabetical place.
    out.beginObject();
    out.key("color");
    SongEncoder::write(out, shadow.color);
    out.key("isEnabled");
    out.value(shadow.isEnabled);
    out.key("offsetX");
    out.value(shadow.offsetX);
    out.key("offsetY");
    out.value(shadow.offsetY);
    out.key("radius");
    out.value(shadow.radius);
    out.endObject();
}

void writeStroke(JsonWriter& out, const TextTemplate::StrokeStyle& stroke)
{
    out.beginObject();
    out.key("color");
    SongEncoder::write(out, stroke.color);
    out.key("isEnabled");
    out.value(stroke.isEnabled);
    out.key("width");
    out.value(stroke.width);
    out.endObject();
}

void writeBox(JsonWriter& out, const TextTemplate::Box& box)
{
    out.beginObject();
    out.key("height");
    out.value(box.height);
    out.key("unit");
    // readBox depends on this word: without it, a width of 1728 would be taken as a fraction and
    // multiplied by 1920.
    out.value(QStringLiteral("center"));
    out.key("width");
    out.value(box.width);
    out.key("x");
    out.value(box.x);
    out.key("y");
    out.value(box.y);
    out.endObject();
}

TextTemplate::ShadowStyle readShadow(const JsonReader& in)
{
    // These are the required readers, not the optional ones: a shadow may be absent as a whole,
    // but one that is present must be complete.
    TextTemplate::ShadowStyle shadow;
    shadow.isEnabled = in.boolean("isEnabled");
    shadow.radius = in.number("radius");
    shadow.color = SongDecoder::color(in.object("color"));
    shadow.offsetX = in.number("offsetX");
    shadow.offsetY = in.number("offsetY");
    return shadow;
}

TextTemplate::StrokeStyle readStroke(const JsonReader& in)
{
    TextTemplate::StrokeStyle stroke;
    stroke.isEnabled = in.boolean("isEnabled");
    stroke.width = in.number("width");
    stroke.color = SongDecoder::color(in.object("color"));
    return stroke;
}

// Older template files kept the box as a corner and size, in pixels of the
// canvas or as fractions of it; the unit word tells which (exact case).
TextTemplate::Box readBox(const JsonReader& in)
{
    const double x = in.number("x");
    const double y = in.number("y");
    const double width = in.number("width");
    const double height = in.number("height");
    const std::optional<QString> unit = in.optionalString("unit");
    // Centred boxes pass through unrounded. An unset unit equals no word, so a box without one
    // falls through both tests to the fractions below, as does a word such as "PX".
    if (unit == QStringLiteral("center"))
        return TextTemplate::Box{x, y, width, height};
    // The size is rounded first, so the offset is measured from the size that is kept. A corner at
    // 96, 86 with size 1728 by 908 gives x = 96 - (1920 - 1728) / 2 = 0 and y = 86 - (1080 - 908)
    // / 2 = 0, the default box.
    if (unit == QStringLiteral("px")) {
        const double w = rounded(width);
        const double h = rounded(height);
        return TextTemplate::Box{rounded(x - (canvasWidth - w) / 2), rounded(y - (canvasHeight - h) / 2), w, h};
    }
    // Fractions are scaled to canvas points, then treated like pixels. x 0.5, y 0, width 0.5,
    // height 1 gives w 960, h 1080, x = 960 - 480 = 480 and y = 0: the right half of the canvas.
    const double w = rounded(width * canvasWidth);
    const double h = rounded(height * canvasHeight);
    return TextTemplate::Box{rounded(x * canvasWidth - (canvasWidth - w) / 2),
                             rounded(y * canvasHeight - (canvasHeight - h) / 2), w, h};
}

} // namespace

QRectF TextTemplate::Box::rect(const QSizeF& slideSize) const
{
    // Each axis scales by itself, so a slide of another shape stretches the box. On a 960 by 540
    // slide both factors are 0.5, and the default box becomes left 48, top 43, 864 by 454.
    const double sx = slideSize.width() > 0 ? slideSize.width() / canvasWidth : 1;
    const double sy = slideSize.height() > 0 ? slideSize.height() / canvasHeight : 1;
    // The place uses the box's own sides, not the clamped ones below.
    const double left = (x + (canvasWidth - width) / 2) * sx;
    const double top = (y + (canvasHeight - height) / 2) * sy;
    // Clamping leaves left and top alone, so a side that is too small grows to the right or
    // downwards. A NaN product fails the comparison and also becomes 1.
    const double w = width * sx > minimumSide ? width * sx : minimumSide;
    const double h = height * sy > minimumSide ? height * sy : minimumSide;
    return QRectF(left, top, w, h);
}

TextTemplate::Box TextTemplate::Box::of(const QRectF& rect, const QSizeF& slideSize)
{
    // Written as negated comparisons so that NaN is refused along with 0 and negative sizes,
    // before the divisions below.
    if (!(slideSize.width() > 0) || !(slideSize.height() > 0))
        return defaultBox();
    // A rectangle drawn backwards has negative sides; normalized() moves the corner, so x 100 with
    // width -40 becomes x 60 with width 40.
    const QRectF standard = rect.normalized();
    const double fx = canvasWidth / slideSize.width();
    const double fy = canvasHeight / slideSize.height();
    // Undoes rect(), apart from rounding and clamped sides. On a 960 by 540 slide, a rectangle at
    // 48, 43 of 864 by 454 is doubled to 96, 86 and 1728 by 908, which gives offsets 0 and 0.
    const double w = rounded(fx * standard.width());
    const double h = rounded(fy * standard.height());
    return Box{rounded(fx * standard.x() - (canvasWidth - w) / 2), rounded(fy * standard.y() - (canvasHeight - h) / 2),
               w, h};
}

TextTemplate TextTemplate::empty(const QString& name)
{
    TextTemplate result;
    result.id = QUuid::createUuid();
    result.name = name;
    return result;
}

bool TextTemplate::isNoOp() const
{
    // Asks whether a property is set, not what it holds: allCaps set to false still counts. A new
    // style property must join this list, or apply() would return early for a template that sets
    // nothing else.
    return !fontName && !fontSizeScale && !fontSize && !textColor && !alignment && !verticalAlignment &&
           !lineSpacingScale && !lineSpacing && !allCaps && !shadow && !stroke && !box;
}

AttributedString TextTemplate::apply(const AttributedString& text, double sizeScale) const
{
    // This comes before any scaling, so a template with nothing set returns the text at its old
    // size even when sizeScale is 2. It also ensures that attributes(0) below has a character to
    // read.
    if (isNoOp() || text.isEmpty())
        return text;
    AttributedString result = text;

    // Unset and false both skip this step; false does not turn capitals back into small letters.
    if (allCaps == true) {
        // QString::toUpper maps by Unicode's full case rules, whatever the
        // user's locale, so ß becomes SS and the length may change.
        const QString upper = result.string().toUpper();
        // Text already in capitals keeps its separate runs. Changed text is rebuilt from the
        // attributes at position 0 alone.
        if (upper != result.string())
            result = AttributedString(upper, result.attributes(0));
    }
    // Taken after the capitals, because the ranges below must cover the new string: "straße" has 6
    // characters, "STRASSE" 7.
    const qsizetype length = result.length();

    if (fontName || fontSize || fontSizeScale || sizeScale != 1.0) {
        result.modifyAttributes(0, length, [&](TextAttributes& attributes) {
            const AttributedFont base = attributes.font.value_or(AttributedFont::systemFont(fallbackPointSize));
            // fontSize wins over fontSizeScale, and sizeScale multiplies whichever applies. A
            // 40-point run with fontSizeScale 1.5 and sizeScale 2 becomes 120 points; with
            // fontSize 50 it becomes 100, whatever its size was.
            double size = base.pointSize;
            if (fontSize)
                size = *fontSize;
            else if (fontSizeScale)
                size = *fontSizeScale * base.pointSize;
            const double newSize = sizeScale * size;
            // A named font replaces the face only when this machine has it;
            // otherwise the text keeps its own font, name and traits, at the new
            // size, so that a missing font is never renamed.
            if (fontName && *fontName != base.name && FontAvailability::isInstalled(*fontName))
                attributes.font = AttributedFont{*fontName, newSize, false, false};
            else
                attributes.font = base.withSize(newSize);
        });
    }

    if (textColor) {
        result.modifyAttributes(0, length,
                                [&](TextAttributes& attributes) { attributes.foregroundColor = *textColor; });
    }

    if (alignment || lineSpacingScale || lineSpacing) {
        result.modifyAttributes(0, length, [&](TextAttributes& attributes) {
            ParagraphStyle style = attributes.paragraphStyle.value_or(ParagraphStyle{});
            if (alignment)
                style.alignment = TextTemplateAlignments::nsAlignment(*alignment);
            // A multiple of 0 or less counts as not set, and multiplying it would have no effect,
            // so the factor itself takes its place. With 1.5, a multiple of 0 becomes 1.5 and 1.2
            // becomes 1.8.
            if (lineSpacingScale) {
                const double s = *lineSpacingScale;
                style.lineSpacing = s * style.lineSpacing;
                style.lineHeightMultiple = style.lineHeightMultiple > 0 ? s * style.lineHeightMultiple : s;
            }
            // Must follow the factor, since it replaces the scaled spacing but not the multiple:
            // factor 2 with lineSpacing 5 on an unset style ends with spacing 5 and multiple 2.
            if (lineSpacing)
                style.lineSpacing = *lineSpacing > 0 ? *lineSpacing : 0;
            attributes.paragraphStyle = style;
        });
    }

    // An enabled outline or shadow adds nothing to the text: whoever draws it
    // takes its look from the template.
    const bool removesStroke = stroke && !stroke->isEnabled;
    const bool removesShadow = shadow && !shadow->isEnabled;
    if (removesStroke || removesShadow) {
        result.modifyAttributes(0, length, [&](TextAttributes& attributes) {
            if (removesStroke) {
                attributes.strokeWidth.reset();
                attributes.strokeColor.reset();
            }
            if (removesShadow)
                attributes.shadow.reset();
        });
    }
    return result;
}

double TextTemplate::boxFontScale(const QRectF& defaultRect, const QSizeF& slideSize) const
{
    // A fixed size is not enlarged with the box.
    if (!box || fontSize)
        return 1.0;
    // QRectF allows negative heights; only the extent matters here. The negated test below also
    // turns NaN away and keeps the division from meeting 0.
    const double h = std::abs(defaultRect.height());
    if (!(h > minimumSide))
        return 1.0;
    // rect() gives no side below 1, so a collapsed box arrives as exactly 1 and leaves the text
    // size alone.
    const double b = box->rect(slideSize).height();
    if (!(b > minimumSide))
        return 1.0;
    // Only heights count, not widths. Text 227 points high moving into the default box on a 960 by
    // 540 slide gives 454 / 227 = 2.
    return b / h;
}

QRectF TextTemplate::frame(const QRectF& defaultRect, const QSizeF& slideSize) const
{
    return box ? box->rect(slideSize) : defaultRect;
}

void TextTemplate::write(JsonWriter& out) const
{
    out.beginObject();
    if (alignment) {
        out.key("alignment");
        out.value(TextTemplateAlignments::table.word(*alignment));
    }
    if (allCaps) {
        out.key("allCaps");
        out.value(*allCaps);
    }
    if (box) {
        out.key("box");
        writeBox(out, *box);
    }
    if (fontName) {
        out.key("fontName");
        out.value(*fontName);
    }
    writeNumber(out, "fontSize", fontSize);
    writeNumber(out, "fontSizeScale", fontSizeScale);
    out.key("id");
    // Braces must go, because isUuidText refuses them on reading; it takes either letter case.
    out.value(id.toString(QUuid::WithoutBraces).toUpper());
    writeNumber(out, "lineSpacing", lineSpacing);
    writeNumber(out, "lineSpacingScale", lineSpacingScale);
    out.key("name");
    out.value(name);
    if (shadow) {
        out.key("shadow");
        writeShadow(out, *shadow);
    }
    if (stroke) {
        out.key("stroke");
        writeStroke(out, *stroke);
    }
    if (textColor) {
        out.key("textColor");
        SongEncoder::write(out, *textColor);
    }
    if (verticalAlignment) {
        out.key("verticalAlignment");
        // Stored as a number, while alignment is stored as a word; read() expects the same
        // difference.
        out.value(VerticalAlignments::rawValue(*verticalAlignment));
    }
    out.endObject();
}

QByteArray TextTemplate::toJson() const
{
    JsonWriter out;
    write(out);
    return out.take();
}

TextTemplate TextTemplate::read(const JsonReader& in)
{
    TextTemplate result;
    const QString idText = in.string("id");
    // QUuid::fromString answers bad text with a null id and no error, so the text is checked first
    // and the failure can name the key and the text.
    if (!isUuidText(idText))
        JsonReader::fail(in.pathOf("id"),
                         QStringLiteral("올바른 UUID가 아닙니다 (") + quoted(idText) + QLatin1Char(')'));
    result.id = QUuid::fromString(idText);
    result.name = in.string("name");
    result.fontName = in.optionalString("fontName");
    result.fontSizeScale = in.optionalNumber("fontSizeScale");
    result.fontSize = in.optionalNumber("fontSize");
    if (const std::optional<JsonReader> color = in.optionalObject("textColor"))
        result.textColor = SongDecoder::color(*color);
    if (const std::optional<QString> word = in.optionalString("alignment")) {
        result.alignment = TextTemplateAlignments::table.fromWord(*word);
        if (!result.alignment)
            JsonReader::fail(in.pathOf("alignment"),
                             QStringLiteral("허용되지 않는 값입니다 (") + quoted(*word) + QLatin1Char(')'));
    }
    // Tests only whether the key is there: an optional that holds 0 is still true, so a stored 0
    // is not mistaken for unset. The value itself is then read as an integer.
    if (in.optionalNumber("verticalAlignment")) {
        const qint64 raw = in.integer("verticalAlignment");
        result.verticalAlignment = VerticalAlignments::fromRawValue(raw);
        if (!result.verticalAlignment)
            JsonReader::fail(in.pathOf("verticalAlignment"),
                             QStringLiteral("허용되지 않는 값입니다 (") + QString::number(raw) + QLatin1Char(')'));
    }
    result.lineSpacingScale = in.optionalNumber("lineSpacingScale");
    result.lineSpacing = in.optionalNumber("lineSpacing");
    result.allCaps = in.optionalBoolean("allCaps");
    if (const std::optional<JsonReader> shadow = in.optionalObject("shadow"))
        result.shadow = readShadow(*shadow);
    if (const std::optional<JsonReader> stroke = in.optionalObject("stroke"))
        result.stroke = readStroke(*stroke);
    if (const std::optional<JsonReader> box = in.optionalObject("box"))
        result.box = readBox(*box);
    return result;
}

TextTemplate TextTemplate::fromJson(const QByteArray& bytes)
{
    const JsonValue value = JsonReader::parseObject(bytes);
    return read(JsonReader(value, QString()));
}

size_t qHash(const TextTemplate& t, size_t seed) noexcept
{
    // Unset and set values hash apart, like they compare.
    QtPrivate::QHashCombine combine;
    size_t h = combine(seed, t.id);
    h = combine(h, t.name);
    // The flag goes in before the value, so an unset fontSize and one of 0 feed different input.
    // The fixed order of the calls likewise separates lineSpacing 2 from lineSpacingScale 2.
    const auto add = [&](bool isSet, size_t valueHash) {
        h = combine(h, isSet);
        if (isSet)
            h = combine(h, valueHash);
    };
    add(t.fontName.has_value(), t.fontName ? qHash(*t.fontName) : 0);
    // The leading :: is needed for built-in types: this namespace's qHash hides the global
    // overloads, and a double brings no argument-dependent lookup to find them.
    add(t.fontSizeScale.has_value(), t.fontSizeScale ? ::qHash(*t.fontSizeScale) : 0);
    add(t.fontSize.has_value(), t.fontSize ? ::qHash(*t.fontSize) : 0);
    add(t.textColor.has_value(), t.textColor ? qHash(*t.textColor) : 0);
    add(t.alignment.has_value(), t.alignment ? ::qHash(int(*t.alignment)) : 0);
    add(t.verticalAlignment.has_value(), t.verticalAlignment ? ::qHash(int(*t.verticalAlignment)) : 0);
    add(t.lineSpacingScale.has_value(), t.lineSpacingScale ? ::qHash(*t.lineSpacingScale) : 0);
    add(t.lineSpacing.has_value(), t.lineSpacing ? ::qHash(*t.lineSpacing) : 0);
    add(t.allCaps.has_value(), t.allCaps ? ::qHash(*t.allCaps) : 0);
    // The inner hash can start at 0 because the caller's seed is already in h.
    add(t.shadow.has_value(), t.shadow ? qHashMulti(0, t.shadow->isEnabled, t.shadow->radius, t.shadow->color,
                                                    t.shadow->offsetX, t.shadow->offsetY)
                                       : 0);
    add(t.stroke.has_value(), t.stroke ? qHashMulti(0, t.stroke->isEnabled, t.stroke->width, t.stroke->color) : 0);
    add(t.box.has_value(), t.box ? qHashMulti(0, t.box->x, t.box->y, t.box->width, t.box->height) : 0);
    return h;
}

namespace TextTemplateAlignments {

const QList<TextTemplate::Alignment>& allCases()
{
    static const QList<TextTemplate::Alignment> cases = table.values();
    return cases;
}

QString label(TextTemplate::Alignment alignment)
{
    return table.label(alignment);
}

int nsAlignment(TextTemplate::Alignment alignment)
{
    // Without a default label, compilers can warn when an enumerator is added and not handled.
    // right leaves the switch for the final return, so each path gives a value.
    switch (alignment) {
    case TextTemplate::Alignment::left:
        return TextAlignment::left;
    case TextTemplate::Alignment::center:
        return TextAlignment::center;
    case TextTemplate::Alignment::right:
        break;
    }
    return TextAlignment::right;
}

} // namespace TextTemplateAlignments

} // namespace vesperon
