#pragma once

#include <Platform/Core/EnumTable.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/VerticalAlignment.h>

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesperon {

class AttributedString;
class JsonReader;
class JsonWriter;

// A named set of text-style overrides for lyric text. Every style property is
// optional: an unset one leaves the text's own value alone, and unset differs
// from every value (a set shadow that is switched off removes shadows). The
// same record restyles text while slides are drawn, rewrites songs and
// ProPresenter documents for good, and places the text box of the slide
// editor. Plain value; every operation is a pure function that may run on any
// thread.
struct TextTemplate {
    enum class Alignment { left, center, right };

    struct ShadowStyle {
        bool isEnabled = false;
        double radius = 0;
        RVColor color;
        double offsetX = 0;
        double offsetY = 0;

        bool operator==(const ShadowStyle&) const = default;
    };

    struct StrokeStyle {
        bool isEnabled = false;
        double width = 0;
        RVColor color;

        bool operator==(const StrokeStyle&) const = default;
    };

    // Where the text box sits, in the 1920 by 1080 reference canvas. width and
    // height are the box's size there; x and y are its offset from the place
    // where a box of that size sits centred, so a box with x and y 0 is centred.
    // Nothing limits the numbers; rect() clamps the sides it produces.
    struct Box {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        bool operator==(const Box&) const = default;

        static constexpr QSizeF canvas() { return QSizeF(1920, 1080); }
        // Centred, 1728 by 908: the box of text that follows no box of its own.
        static constexpr Box defaultBox() { return Box{0, 0, 1728, 908}; }

        // The box's rectangle on a slide of that size; a side of the size that
        // is not above 0 counts as the canvas's, and the rectangle's sides are
        // at least 1 point.
        QRectF rect(const QSizeF& slideSize) const;
        // The box that places text at `rect` on a slide of that size, rounded
        // to whole canvas points; the default box when the size is not above 0.
        static Box of(const QRectF& rect, const QSizeF& slideSize);
    };

    QUuid id;
    QString name;
    std::optional<QString> fontName;
    // A factor on each run's own point size; ignored when fontSize is set.
    std::optional<double> fontSizeScale;
    std::optional<double> fontSize;
    std::optional<RVColor> textColor;
    std::optional<Alignment> alignment;
    // Used by the callers that lay text out, not by apply().
    std::optional<VerticalAlignment> verticalAlignment;
    // A factor on line spacing and line-height multiple.
    std::optional<double> lineSpacingScale;
    // Fixed extra space between lines in points; 0 or below counts as 0.
    std::optional<double> lineSpacing;
    std::optional<bool> allCaps;
    std::optional<ShadowStyle> shadow;
    std::optional<StrokeStyle> stroke;
    std::optional<Box> box;

    bool operator==(const TextTemplate&) const = default;

    // A new random id, the name, every style property unset.
    static TextTemplate empty(const QString& name);

    // Whether every style property is unset (id and name do not count): such a
    // template leaves text untouched and changes no element.
    bool isNoOp() const;

    // The string restyled: capitals, font (named, sized or scaled, then times
    // sizeScale), colour, paragraph alignment and spacing, and outlines and
    // shadows removed where the template switches them off. A no-op template or
    // empty text gives the input back unchanged. A font this machine lacks keeps
    // its name; only its size changes.
    AttributedString apply(const AttributedString& text, double sizeScale = 1.0) const;

    // How much larger text must be drawn when it moves from `defaultRect` into
    // the template's box on a slide of that size: the box's height over the
    // text's own, or 1 without a box, with a fixed fontSize, or when either
    // height is 1 point or less.
    double boxFontScale(const QRectF& defaultRect, const QSizeF& slideSize) const;

    // Where the text sits with the template: the box's rectangle, or
    // `defaultRect` without a box.
    QRectF frame(const QRectF& defaultRect, const QSizeF& slideSize) const;

    // The stored form: one JSON object, keys ascending, optional properties
    // only when set, the box always in its centred form ("unit": "center").
    // Throws JsonWriter::NonFiniteNumber for a number JSON cannot hold.
    void write(JsonWriter& out) const;
    QByteArray toJson() const;

    // Reads the stored form. Boxes given in pixels ("unit": "px") or as
    // fractions of the canvas (no or another "unit") become centred boxes.
    // Throws JsonReader::Failure when a required key is missing, a value has
    // the wrong type, or an alignment is not one of its stored values; nothing
    // partial results.
    static TextTemplate read(const JsonReader& in);
    static TextTemplate fromJson(const QByteArray& bytes);
};

size_t qHash(const TextTemplate& textTemplate, size_t seed = 0) noexcept;

namespace TextTemplateAlignments {
// Left, center, right: the menu order.
inline constexpr auto table = makeEnumTable<TextTemplate::Alignment>({
    {TextTemplate::Alignment::left, "left", "왼쪽"},
    {TextTemplate::Alignment::center, "center", "가운데"},
    {TextTemplate::Alignment::right, "right", "오른쪽"},
});
const QList<TextTemplate::Alignment>& allCases();
QString label(TextTemplate::Alignment alignment);
// The integer alignment of text styles (TextAlignment): left 0, center 1, right 2.
int nsAlignment(TextTemplate::Alignment alignment);
} // namespace TextTemplateAlignments

} // namespace vesperon
