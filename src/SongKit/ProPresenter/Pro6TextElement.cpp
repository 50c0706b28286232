#include "Pro6TextElement.h"

#include <SongKit/Text/Base64.h>
#include <SongKit/Text/FontAvailability.h>
#include "Pro6Values.h"
#include <SongKit/Text/RTFCodec.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vesperon {

namespace {

constexpr const char* strokeWidthKey = "RVShapeElementStrokeWidthKey";
constexpr const char* strokeColorKey = "RVShapeElementStrokeColorKey";

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString Pro6TextElement::uuid() const
{
    return m_xml.attribute("UUID").value_or(QString());
}

RVRect3D Pro6TextElement::frame() const
{
    const XMLElement position = m_xml.childForKey("position");
    if (!position)
        return {};
    return Pro6Values::rect(view(position.stringValueUtf8())).value_or(RVRect3D{});
}

void Pro6TextElement::setFrame(const RVRect3D& frame)
{
    XMLElement position = m_xml.childForKey("position");
    if (position)
        position.setStringValue(Pro6Values::rectString(frame));
}

std::optional<QByteArray> Pro6TextElement::rtfData() const
{
    const XMLElement data = m_xml.childForKey("RTFData");
    if (!data)
        return std::nullopt;
    return data.stringValueUtf8();
}

bool Pro6TextElement::decodeBase64(std::string_view text, QByteArray& into)
{
    return Base64::decodeStrict(text, into);
}

std::optional<QByteArray> Pro6TextElement::decodeBase64(const QByteArray& text)
{
    QByteArray bytes;
    if (!decodeBase64(std::string_view(text.constData(), size_t(text.size())), bytes))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> Pro6TextElement::rtfBytes() const
{
    QByteArray bytes;
    if (!rtfBytes(bytes))
        return std::nullopt;
    return bytes;
}

bool Pro6TextElement::rtfBytes(QByteArray& into) const
{
    const XMLElement data = m_xml.childForKey("RTFData");
    if (!data)
        return false;
    // Read where the parser left it, without a copy, when it is one text (as it always is).
    if (const std::optional<std::string_view> text = data.textView())
        return decodeBase64(*text, into);
    const QByteArray joined = data.stringValueUtf8();
    return decodeBase64(std::string_view(joined.constData(), size_t(joined.size())), into);
}

AttributedString Pro6TextElement::attributedText() const
{
    const std::optional<QByteArray> bytes = rtfBytes();
    return bytes ? RTFCodec::readOrEmpty(*bytes) : AttributedString();
}

void Pro6TextElement::setAttributedText(const AttributedString& text, bool preservingMissingFont)
{
    XMLElement data = m_xml.childForKey("RTFData");
    if (!data)
        return;
    QMap<QString, QString> renaming;
    if (preservingMissingFont) {
        const std::optional<QString> declared = primaryFontName();
        if (declared && !FontAvailability::isInstalled(*declared)) {
            const QString current = attributedText().primaryFontName();
            if (text.primaryFontName() == current && current != *declared)
                renaming.insert(current, *declared);
        }
    }
    data.setStringValue(RTFCodec::encode(text, renaming));
}

void Pro6TextElement::scaleFontSizes(double factor)
{
    if (!(factor > 0) || !(std::abs(factor - 1) > 0.001))
        return;
    AttributedString text = attributedText();
    if (text.isEmpty())
        return;
    text.modifyAttributes(0, text.length(), [factor](TextAttributes& attributes) {
        if (attributes.font)
            attributes.font->pointSize *= factor;
    });
    setAttributedText(text, true);
}

QString Pro6TextElement::text() const
{
    return attributedText().string();
}

TextStyle Pro6TextElement::style() const
{
    return attributedText().pro6Style();
}

TextStyle Pro6TextElement::visibleStyle() const
{
    const AttributedString decoded = attributedText();
    const std::optional<qsizetype> first = decoded.firstVisibleCharacterIndex();
    if (first && *first >= 1)
        return decoded.substring(*first, decoded.length() - *first).pro6Style();
    return decoded.pro6Style();
}

std::optional<QString> Pro6TextElement::primaryFontName() const
{
    const std::optional<QByteArray> bytes = rtfBytes();
    if (!bytes)
        return std::nullopt;
    return RTFCodec::primaryFontNameRtf(QString::fromLatin1(*bytes));
}

QSet<QString> Pro6TextElement::declaredFontNames() const
{
    const std::optional<QByteArray> bytes = rtfBytes();
    if (!bytes)
        return {};
    return RTFCodec::declaredFontNamesRtf(QString::fromLatin1(*bytes));
}

VerticalAlignment Pro6TextElement::verticalAlignment() const
{
    switch (m_xml.intAttribute("verticalAlignment").value_or(0)) {
    case 1:
        return VerticalAlignment::middle;
    case 2:
        return VerticalAlignment::bottom;
    default:
        return VerticalAlignment::top;
    }
}

void Pro6TextElement::setVerticalAlignment(VerticalAlignment alignment)
{
    m_xml.setAttribute("verticalAlignment", QString::number(VerticalAlignments::rawValue(alignment)));
}

double Pro6TextElement::opacity() const
{
    return m_xml.doubleAttribute("opacity").value_or(1.0);
}

void Pro6TextElement::setOpacity(double opacity)
{
    m_xml.setAttribute("opacity", Pro6Values::fixedSix(opacity));
}

bool Pro6TextElement::useAllCaps() const
{
    return m_xml.boolAttribute("useAllCaps").value_or(false);
}

void Pro6TextElement::setUseAllCaps(bool on)
{
    m_xml.setAttribute("useAllCaps", boolText(on));
}

bool Pro6TextElement::adjustsHeightToFit() const
{
    return m_xml.boolAttribute("adjustsHeightToFit").value_or(false);
}

void Pro6TextElement::setAdjustsHeightToFit(bool on)
{
    m_xml.setAttribute("adjustsHeightToFit", boolText(on));
}

bool Pro6TextElement::drawingShadow() const
{
    return m_xml.boolAttribute("drawingShadow").value_or(false);
}

void Pro6TextElement::setDrawingShadow(bool on)
{
    m_xml.setAttribute("drawingShadow", boolText(on));
}

bool Pro6TextElement::drawingStroke() const
{
    return m_xml.boolAttribute("drawingStroke").value_or(false);
}

void Pro6TextElement::setDrawingStroke(bool on)
{
    m_xml.setAttribute("drawingStroke", boolText(on));
}

std::optional<RVShadow> Pro6TextElement::shadow() const
{
    const XMLElement child = m_xml.firstChild("shadow");
    if (!child)
        return std::nullopt;
    return Pro6Values::shadow(view(child.stringValueUtf8()));
}

void Pro6TextElement::setShadow(const std::optional<RVShadow>& shadow)
{
    if (!shadow)
        return;
    XMLElement child = m_xml.firstChild("shadow");
    if (!child) {
        child = m_xml.createElement("shadow");
        child.setAttribute("rvXMLIvarName", QStringLiteral("shadow"));
        child = m_xml.appendChild(child);
    }
    child.setStringValue(Pro6Values::shadowString(*shadow));
}

XMLElement Pro6TextElement::strokeEntry(const char* key) const
{
    const XMLElement dictionary = m_xml.childForKey("stroke");
    return dictionary ? dictionary.firstChildWithAttribute("rvXMLDictionaryKey", key) : XMLElement();
}

std::optional<RVColor> Pro6TextElement::strokeColor() const
{
    const XMLElement entry = strokeEntry(strokeColorKey);
    if (!entry)
        return std::nullopt;
    return Pro6Values::color(view(entry.stringValueUtf8()));
}

double Pro6TextElement::strokeWidth() const
{
    const XMLElement entry = strokeEntry(strokeWidthKey);
    if (!entry)
        return 0;
    return Pro6Values::parseNumber(view(entry.stringValueUtf8())).value_or(0);
}

void Pro6TextElement::setStroke(double width, const RVColor& color)
{
    XMLElement dictionary = m_xml.childForKey("stroke");
    if (!dictionary) {
        dictionary = m_xml.createElement("dictionary");
        dictionary.setAttribute("rvXMLIvarName", QStringLiteral("stroke"));
        dictionary = m_xml.appendChild(dictionary);
    }
    const auto setEntry = [&](const char* elementName, const char* key, const QString& text) {
        XMLElement entry = dictionary.firstChildWithAttribute("rvXMLDictionaryKey", key);
        if (!entry) {
            entry = dictionary.createElement(elementName);
            entry.setAttribute("rvXMLDictionaryKey", QString::fromLatin1(key));
            entry = dictionary.appendChild(entry);
        }
        entry.setStringValue(text);
    };
    setEntry("NSNumber", strokeWidthKey, Pro6Values::decimalText(width));
    setEntry("NSColor", strokeColorKey, Pro6Values::colorString(color));
}

void Pro6TextElement::setPlainText(const QString& text)
{
    const AttributedString old = attributedText();
    TextAttributes attributes;
    if (!old.isEmpty())
        attributes = old.attributes(old.firstVisibleCharacterIndex().value_or(0));
    setAttributedText(AttributedString(text, attributes), true);
}

void Pro6TextElement::restyleWholeText(const std::function<void(TextAttributes&)>& change, bool preservingMissingFont)
{
    const AttributedString text = attributedText();
    if (text.isEmpty())
        return;
    TextAttributes attributes = text.attributes(text.firstVisibleCharacterIndex().value_or(0));
    change(attributes);
    setAttributedText(AttributedString(text.string(), attributes), preservingMissingFont);
}

bool Pro6TextElement::setFontName(const QString& name)
{
    const double size = style().pointSize;
    QString found = name;
    if (!FontAvailability::isInstalled(found)) {
        found.remove(QLatin1Char(' '));
        if (!FontAvailability::isInstalled(found))
            return false;
    }
    restyleWholeText([&](TextAttributes& attributes) { attributes.font = AttributedFont{found, size}; }, false);
    return true;
}

void Pro6TextElement::setFontSize(double pointSize)
{
    const double size = std::clamp(pointSize, minimumFontSize, maximumFontSize);
    restyleWholeText(
        [size](TextAttributes& attributes) {
            attributes.font = attributes.font ? attributes.font->withSize(size) : AttributedFont::systemFont(size);
        },
        true);
}

void Pro6TextElement::setColour(const RVColor& colour)
{
    restyleWholeText([&](TextAttributes& attributes) { attributes.foregroundColor = colour; }, true);
}

void Pro6TextElement::setAlignment(int alignment)
{
    restyleWholeText(
        [alignment](TextAttributes& attributes) {
            ParagraphStyle paragraph = attributes.paragraphStyle.value_or(ParagraphStyle());
            paragraph.alignment = alignment;
            attributes.paragraphStyle = paragraph;
        },
        true);
}

void Pro6TextElement::setLineHeightMultiple(double multiple)
{
    restyleWholeText(
        [multiple](TextAttributes& attributes) {
            ParagraphStyle paragraph = attributes.paragraphStyle.value_or(ParagraphStyle());
            paragraph.lineHeightMultiple = multiple > 0 ? multiple : 0;
            attributes.paragraphStyle = paragraph;
        },
        true);
}

void Pro6TextElement::setStroke(bool enabled, double width, const RVColor& colour)
{
    setDrawingStroke(enabled);
    if (enabled)
        setStroke(width, colour);
    restyleWholeText(
        [&](TextAttributes& attributes) {
            if (enabled) {
                attributes.strokeColor = colour;
                // Negative: the outline is drawn around filled letters.
                attributes.strokeWidth = -width;
            } else {
                attributes.strokeColor.reset();
                attributes.strokeWidth.reset();
            }
        },
        true);
}

void Pro6TextElement::setShadow(bool enabled, double radius, const RVColor& colour, const QSizeF& offset)
{
    setDrawingShadow(enabled);
    if (enabled)
        setShadow(RVShadow{radius, colour, offset});
    restyleWholeText(
        [&](TextAttributes& attributes) {
            if (enabled)
                attributes.shadow = TextShadow{radius / 2, colour, QSizeF(offset.width(), -offset.height())};
            else
                attributes.shadow.reset();
        },
        true);
}

} // namespace vesperon
