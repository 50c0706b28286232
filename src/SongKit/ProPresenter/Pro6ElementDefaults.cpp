/*
 * Builds the attribute lists and child descriptions for new text, media and shape elements as
 * plain data, leaving the caller to turn them into XML. The attribute functions start from a fixed
 * ordered list with a fresh UUID and fill in the few values that vary. A caller pairs such a list
 * with standardChildren, passing it the position and one of the two shadows. No state is kept
 * between calls, so a list should be built once per element: a second call gives a different UUID.
 */
#include "Pro6ElementDefaults.h"

#include "Pro6Values.h"

#include <Platform/Core/Uuid.h>

#include <QSizeF>

#include <algorithm>
#include <cstring>

namespace vesperon::Pro6ElementDefaults {

namespace {

// Attribute values are text, so the spelling matters: 0 and 0.000000 are separate constants and
// are written exactly as they stand.
const QString no = QStringLiteral("false");
const QString zero = QStringLiteral("0");
const QString zeroSix = QStringLiteral("0.000000");

// Compares names with strcmp because the keys are char pointers, whose == would compare addresses.
// If no entry has the name, the attribute goes last. The list keeps the key's pointer rather than
// a copy, so pass a string literal.
void insertBefore(Attributes& attributes, const char* name, std::pair<const char*, QString> attribute)
{
    const auto at = std::find_if(attributes.begin(), attributes.end(),
                                 [name](const auto& existing) { return std::strcmp(existing.first, name) == 0; });
    attributes.insert(at, std::move(attribute));
}

} // namespace

// drawsShadow sets only the flag; the shadow's radius, colour and offset travel in the shadow
// child. The importer reads that child only when the flag is on, so the two must be chosen
// together.
Attributes textElement(bool drawsShadow, VerticalAlignment verticalAlignment)
{
    return {
        {"UUID", newUuidString()},
        {"additionalLineFillHeight", zeroSix},
        {"adjustsHeightToFit", no},
        {"bezelRadius", zeroSix},
        {"displayDelay", zeroSix},
        {"displayName", QStringLiteral("Default")},
        {"drawLineBackground", no},
        {"drawingFill", no},
        {"drawingShadow", drawsShadow ? QStringLiteral("true") : no},
        {"drawingStroke", no},
        {"fillColor", Pro6Values::colorString(RVColor::clear)},
        {"fromTemplate", no},
        {"lineBackgroundType", zero},
        {"lineFillVerticalOffset", zeroSix},
        {"locked", no},
        {"opacity", QStringLiteral("1.000000")},
        {"persistent", no},
        {"revealType", zero},
        {"rotation", zeroSix},
        {"source", QString()},
        {"textSourceRemoveLineReturnsOption", no},
        {"typeID", zero},
        {"useAllCaps", no},
        {"verticalAlignment", QString::number(VerticalAlignments::rawValue(verticalAlignment))},
    };
}

// Starts from the list the document builder writes, then slips in what slide editing adds. The
// insertions find their place by attribute name, so renaming or moving fromTemplate, locked or
// scaleBehavior in the list moves them too.
Attributes mediaElement(const QString& displayName, const QString& scaleBehavior, const QString& source,
                        FormatPlace formatPlace, const QString& format)
{
    Attributes attributes{
        {"UUID", newUuidString()},
        {"bezelRadius", zeroSix},
        {"displayDelay", zeroSix},
        {"displayName", displayName},
        {"drawingFill", no},
        {"drawingShadow", no},
        {"drawingStroke", no},
        {"fillColor", Pro6Values::colorString(RVColor::clear)},
        {"flippedHorizontally", no},
        {"flippedVertically", no},
        {"fromTemplate", no},
        {"imageOffset", QStringLiteral("{0, 0}")},
        {"locked", no},
        {"manufactureName", QString()},
        {"manufactureURL", QString()},
        {"opacity", QStringLiteral("1.000000")},
        {"persistent", no},
        {"rotation", zeroSix},
        {"scaleBehavior", scaleBehavior},
        {"scaleSize", QStringLiteral("{1, 1}")},
        {"source", source},
        {"typeID", zero},
    };
    switch (formatPlace) {
    // Returns before the rvXMLIvarName step below, so the builder's list gets neither that key nor
    // a format, even if one was passed.
    case FormatPlace::none:
        return attributes;
    case FormatPlace::beforeFromTemplate:
        insertBefore(attributes, "fromTemplate", {"format", format});
        break;
    // locked directly follows imageOffset in the list, so inserting before it puts format right
    // after imageOffset.
    case FormatPlace::afterImageOffset:
        insertBefore(attributes, "locked", {"format", format});
        break;
    }
    // Lands between rotation and scaleBehavior, the same place after rotation that shapeElement
    // gives this key.
    insertBefore(attributes, "scaleBehavior", {"rvXMLIvarName", QStringLiteral("element")});
    return attributes;
}

Attributes shapeElement(const RVColor& fill)
{
    return {
        {"UUID", newUuidString()},
        {"bezelRadius", zeroSix},
        {"displayDelay", zeroSix},
        {"displayName", QStringLiteral("ShapeElement")},
        {"drawingFill", QStringLiteral("true")},
        {"drawingShadow", no},
        {"drawingStroke", no},
        {"fillColor", Pro6Values::colorString(fill)},
        {"fromTemplate", no},
        {"locked", no},
        {"opacity", QStringLiteral("1.000000")},
        {"persistent", no},
        {"rotation", zeroSix},
        {"rvXMLIvarName", QStringLiteral("element")},
        {"source", QString()},
        {"typeID", zero},
    };
}

// The negative height is what points the shadow down.
RVShadow textShadow()
{
    return RVShadow{30, RVColor::black, QSizeF(3.0, -3.0)};
}

RVShadow plainShadow()
{
    return RVShadow{0, RVColor::clear, QSizeF(0.0, 0.0)};
}

// The stroke is written even though new elements have drawingStroke false: black with width 0.
// With that flag off, the importer ignores these values and takes a text box's stroke from its
// RTF.
QList<Child> standardChildren(Writer writer, const RVRect3D& position, const RVShadow& shadow)
{
    const QString hint = writer == Writer::documentBuilder ? QStringLiteral("double") : QStringLiteral("float");
    return {
        Child{"RVRect3D", {{"rvXMLIvarName", QStringLiteral("position")}}, Pro6Values::rectString(position), {}},
        Child{"shadow", {{"rvXMLIvarName", QStringLiteral("shadow")}}, Pro6Values::shadowString(shadow), {}},
        Child{"dictionary",
              {{"rvXMLIvarName", QStringLiteral("stroke")}},
              QString(),
              {
                  Child{"NSColor",
                        {{"rvXMLDictionaryKey", QStringLiteral("RVShapeElementStrokeColorKey")}},
                        Pro6Values::colorString(RVColor::black),
                        {}},
                  Child{"NSNumber",
                        {{"hint", hint}, {"rvXMLDictionaryKey", QStringLiteral("RVShapeElementStrokeWidthKey")}},
                        zero,
                        {}},
              }},
    };
}

} // namespace vesperon::Pro6ElementDefaults
