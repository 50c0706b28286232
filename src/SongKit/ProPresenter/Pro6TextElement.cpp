/*
 * Reads and edits one text box in place, where the text with its styling is stored as
 * Base64-encoded RTF in a child element, and the box's own properties as attributes and keyed
 * children. Nothing decoded is kept, so each text read decodes again and each text change encodes
 * the whole text anew through setAttributedText. Restyling methods go through restyleWholeText,
 * which gives the entire text one style. Outline and shadow exist twice, on the box and in the
 * text, and the setters taking an enabled flag change both.
 */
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

// Identify the two entries of the stroke dictionary; reading and setStroke must use the same keys,
// or a written stroke would not be found again.
constexpr const char* strokeWidthKey = "RVShapeElementStrokeWidthKey";
constexpr const char* strokeColorKey = "RVShapeElementStrokeColorKey";

// Copies nothing: the view is valid only while the byte array lives unchanged.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// An element's text where the parser left it when it is one text node (as it
// nearly always is), else joined into `joined`.
std::string_view textOf(const XMLElement& element, QByteArray& joined)
{
    if (const std::optional<std::string_view> text = element.textView())
        return *text;
    // Here the result points into the caller's buffer, so that buffer must outlive the view. The
    // functions below keep it as a local until parsing is done.
    joined = element.stringValueUtf8();
    return view(joined);
}

// What each property makes of its raw attribute (null when missing) or child
// (null when missing): shared by the getters and Properties.

QString uuidFrom(const char* raw)
{
    return raw ? QString::fromUtf8(raw) : QString();
}

// A missing position and an unreadable one both give the zero rectangle, so callers cannot tell
// them from a box really stored that way.
RVRect3D frameFrom(const XMLElement& position)
{
    if (!position)
        return {};
    QByteArray joined;
    return Pro6Values::rect(textOf(position, joined)).value_or(RVRect3D{});
}

// 1 is middle and 2 is bottom. Anything else is top: a missing attribute, text that is not a
// number, or an unknown value such as 7.
VerticalAlignment verticalAlignmentFrom(const char* raw)
{
    switch ((raw ? Pro6Values::parseInteger(raw) : std::nullopt).value_or(0)) {
    case 1:
        return VerticalAlignment::middle;
    case 2:
        return VerticalAlignment::bottom;
    default:
        return VerticalAlignment::top;
    }
}

// Missing or unreadable means fully opaque. A number that parses is returned as it is, without
// being limited to the range 0 to 1.
double opacityFrom(const char* raw)
{
    return (raw ? Pro6Values::parseNumber(raw) : std::nullopt).value_or(1.0);
}

bool flagFrom(const char* raw)
{
    return (raw ? Pro6Values::parseBool(raw) : std::nullopt).value_or(false);
}

// None stands for both a missing child and text that does not parse. Whether the shadow is drawn
// is a separate flag, drawingShadow.
std::optional<RVShadow> shadowFrom(const XMLElement& child)
{
    if (!child)
        return std::nullopt;
    QByteArray joined;
    return Pro6Values::shadow(textOf(child, joined));
}

// Accepts a null dictionary and passes it on as a null entry, so the two readers below need just
// one check.
XMLElement strokeEntryOf(const XMLElement& dictionary, const char* key)
{
    return dictionary ? dictionary.firstChildWithAttribute("rvXMLDictionaryKey", key) : XMLElement();
}

std::optional<RVColor> strokeColorFrom(const XMLElement& dictionary)
{
    const XMLElement entry = strokeEntryOf(dictionary, strokeColorKey);
    if (!entry)
        return std::nullopt;
    QByteArray joined;
    return Pro6Values::color(textOf(entry, joined));
}

// An absent dictionary, an absent entry and an unreadable number all give 0.
double strokeWidthFrom(const XMLElement& dictionary)
{
    const XMLElement entry = strokeEntryOf(dictionary, strokeWidthKey);
    if (!entry)
        return 0;
    QByteArray joined;
    return Pro6Values::parseNumber(textOf(entry, joined)).value_or(0);
}

// True only if the data child exists and its text passes the strict decoding. After false, callers
// must not use what is in the buffer.
bool rtfBytesFrom(const XMLElement& data, QByteArray& into)
{
    if (!data)
        return false;
    QByteArray joined;
    return Base64::decodeStrict(textOf(data, joined), into);
}

// The attributes and children Properties looks up, in the order it keeps them.
constexpr std::array<const char*, 7> propertyAttributes{
    "UUID", "verticalAlignment", "opacity", "useAllCaps", "adjustsHeightToFit", "drawingShadow", "drawingStroke"};
// Positions in propertyAttributes; the order of both lists must be changed together, since nothing
// checks that they match.
enum PropertyAttribute {
    uuidAttribute,
    alignmentAttribute,
    opacityAttribute,
    allCapsAttribute,
    fitAttribute,
    shadowFlagAttribute,
    strokeFlagAttribute
};
// A null leaves that half of the query open: the shadow is found by element name, as firstChild
// does in the getter, the others by key, as childForKey does. PropertyChild follows this order.
constexpr std::array<XMLElement::ChildQuery, 4> propertyChildren{{
    {nullptr, "position"},
    {"shadow", nullptr},
    {nullptr, "stroke"},
    {nullptr, "RTFData"},
}};
enum PropertyChild { positionChild, shadowChild, strokeChild, rtfDataChild };

} // namespace

// Looks everything up once and leaves the parsing to the getters. Stroke colour and width share
// one looked-up dictionary.
Pro6TextElement::Properties::Properties(const Pro6TextElement& element)
    : m_attributes(element.m_xml.rawAttributes(propertyAttributes))
    , m_children(element.m_xml.findChildren(propertyChildren))
{
}

QString Pro6TextElement::Properties::uuid() const
{
    return uuidFrom(m_attributes[uuidAttribute]);
}

RVRect3D Pro6TextElement::Properties::frame() const
{
    return frameFrom(m_children[positionChild]);
}

VerticalAlignment Pro6TextElement::Properties::verticalAlignment() const
{
    return verticalAlignmentFrom(m_attributes[alignmentAttribute]);
}

double Pro6TextElement::Properties::opacity() const
{
    return opacityFrom(m_attributes[opacityAttribute]);
}

bool Pro6TextElement::Properties::useAllCaps() const
{
    return flagFrom(m_attributes[allCapsAttribute]);
}

bool Pro6TextElement::Properties::adjustsHeightToFit() const
{
    return flagFrom(m_attributes[fitAttribute]);
}

bool Pro6TextElement::Properties::drawingShadow() const
{
    return flagFrom(m_attributes[shadowFlagAttribute]);
}

bool Pro6TextElement::Properties::drawingStroke() const
{
    return flagFrom(m_attributes[strokeFlagAttribute]);
}

std::optional<RVShadow> Pro6TextElement::Properties::shadow() const
{
    return shadowFrom(m_children[shadowChild]);
}

std::optional<RVColor> Pro6TextElement::Properties::strokeColor() const
{
    return strokeColorFrom(m_children[strokeChild]);
}

double Pro6TextElement::Properties::strokeWidth() const
{
    return strokeWidthFrom(m_children[strokeChild]);
}

// Decodes again on each call; taking the buffer from outside lets a reader of many boxes reuse
// one.
bool Pro6TextElement::Properties::rtfBytes(QByteArray& into) const
{
    return rtfBytesFrom(m_children[rtfDataChild], into);
}

QString Pro6TextElement::uuid() const
{
    return uuidFrom(m_xml.rawAttribute("UUID"));
}

RVRect3D Pro6TextElement::frame() const
{
    return frameFrom(m_xml.childForKey("position"));
}

// Changes an existing position only; a box without that child is left as it is.
void Pro6TextElement::setFrame(const RVRect3D& frame)
{
    XMLElement position = m_xml.childForKey("position");
    if (position)
        position.setStringValue(Pro6Values::rectString(frame));
}

// Gives the stored text still in Base64, without checking it; rtfBytes gives the decoded form.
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

// Turns the false of the buffer version into none, so a partly filled buffer never leaves this
// method.
std::optional<QByteArray> Pro6TextElement::rtfBytes() const
{
    QByteArray bytes;
    if (!rtfBytes(bytes))
        return std::nullopt;
    return bytes;
}

bool Pro6TextElement::rtfBytes(QByteArray& into) const
{
    return rtfBytesFrom(m_xml.childForKey("RTFData"), into);
}

// A box without the data child, or with bytes that cannot be decoded from Base64, reads as empty
// text.
AttributedString Pro6TextElement::attributedText() const
{
    const std::optional<QByteArray> bytes = rtfBytes();
    return bytes ? RTFCodec::readOrEmpty(*bytes) : AttributedString();
}

// Replaces the whole stored text. With preservingMissingFont, a box whose font is not installed
// keeps that font's name in the file, although the text was decoded and edited with another font
// standing in.
void Pro6TextElement::setAttributedText(const AttributedString& text, bool preservingMissingFont)
{
    XMLElement data = m_xml.childForKey("RTFData");
    // The child is not created here, so a box without one keeps no text and the call has no
    // effect.
    if (!data)
        return;
    QMap<QString, QString> renaming;
    if (preservingMissingFont) {
        const std::optional<QString> declared = primaryFontName();
        if (declared && !FontAvailability::isInstalled(*declared)) {
            // Say the file declares font A, which is not installed, and decoding yields B. If the
            // new text still has B as its primary font, B is written as A again. If the primary
            // font is no longer B, the font was changed on purpose and stays. Both names must be
            // read before the stored text is overwritten below.
            const QString current = attributedText().primaryFontName();
            if (text.primaryFontName() == current && current != *declared)
                renaming.insert(current, *declared);
        }
    }
    data.setStringValue(RTFCodec::encode(text, renaming));
}

void Pro6TextElement::scaleFontSizes(double factor)
{
    // Written as negated comparisons so that NaN also returns here. Factors within 0.001 of 1,
    // such as 1.0005, are skipped, which avoids encoding the text again for no visible change.
    if (!(factor > 0) || !(std::abs(factor - 1) > 0.001))
        return;
    AttributedString text = attributedText();
    if (text.isEmpty())
        return;
    // Scales the sizes in place instead of restyling the whole text, so differences remain: 40 and
    // 60 points with a factor of 1.5 become 60 and 90. Parts without a font are left alone.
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

// Starts at the first visible character, because leading invisible ones may carry a different
// style from the letters one sees.
TextStyle Pro6TextElement::visibleStyle() const
{
    const AttributedString decoded = attributedText();
    // With the first visible character at index 2 of 10, the style is taken from the last 8
    // characters. At index 0, or with nothing visible, the whole text is used.
    const std::optional<qsizetype> first = decoded.firstVisibleCharacterIndex();
    if (first && *first >= 1)
        return decoded.substring(*first, decoded.length() - *first).pro6Style();
    return decoded.pro6Style();
}

// Reads the name out of the RTF source instead of the decoded text, so it is the name the file
// declares even if that font is not installed. setAttributedText relies on this difference.
std::optional<QString> Pro6TextElement::primaryFontName() const
{
    const std::optional<QByteArray> bytes = rtfBytes();
    if (!bytes)
        return std::nullopt;
    // Latin-1 maps each byte to exactly one character, so no byte is lost or merged before the RTF
    // is scanned.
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
    return verticalAlignmentFrom(m_xml.rawAttribute("verticalAlignment"));
}

// Written as the number that verticalAlignmentFrom reads back.
void Pro6TextElement::setVerticalAlignment(VerticalAlignment alignment)
{
    m_xml.setAttribute("verticalAlignment", QString::number(VerticalAlignments::rawValue(alignment)));
}

double Pro6TextElement::opacity() const
{
    return opacityFrom(m_xml.rawAttribute("opacity"));
}

void Pro6TextElement::setOpacity(double opacity)
{
    m_xml.setAttribute("opacity", Pro6Values::fixedSix(opacity));
}

bool Pro6TextElement::useAllCaps() const
{
    return flagFrom(m_xml.rawAttribute("useAllCaps"));
}

void Pro6TextElement::setUseAllCaps(bool on)
{
    m_xml.setAttribute("useAllCaps", boolText(on));
}

bool Pro6TextElement::adjustsHeightToFit() const
{
    return flagFrom(m_xml.rawAttribute("adjustsHeightToFit"));
}

void Pro6TextElement::setAdjustsHeightToFit(bool on)
{
    m_xml.setAttribute("adjustsHeightToFit", boolText(on));
}

bool Pro6TextElement::drawingShadow() const
{
    return flagFrom(m_xml.rawAttribute("drawingShadow"));
}

// Changes just the flag: the stored shadow values stay, as does the shadow within the text. The
// overload of setShadow with an enabled flag handles all three.
void Pro6TextElement::setDrawingShadow(bool on)
{
    m_xml.setAttribute("drawingShadow", boolText(on));
}

bool Pro6TextElement::drawingStroke() const
{
    return flagFrom(m_xml.rawAttribute("drawingStroke"));
}

void Pro6TextElement::setDrawingStroke(bool on)
{
    m_xml.setAttribute("drawingStroke", boolText(on));
}

std::optional<RVShadow> Pro6TextElement::shadow() const
{
    return shadowFrom(m_xml.firstChild("shadow"));
}

// None leaves an existing shadow untouched rather than removing it; switching a shadow off is done
// through the flag.
void Pro6TextElement::setShadow(const std::optional<RVShadow>& shadow)
{
    if (!shadow)
        return;
    XMLElement child = m_xml.firstChild("shadow");
    if (!child) {
        child = m_xml.createElement("shadow");
        child.setAttribute("rvXMLIvarName", QStringLiteral("shadow"));
        // Continues with the element appendChild returns, so that the value below is written into
        // the box.
        child = m_xml.appendChild(child);
    }
    child.setStringValue(Pro6Values::shadowString(*shadow));
}

std::optional<RVColor> Pro6TextElement::strokeColor() const
{
    return strokeColorFrom(m_xml.childForKey("stroke"));
}

double Pro6TextElement::strokeWidth() const
{
    return strokeWidthFrom(m_xml.childForKey("stroke"));
}

// Writes the dictionary alone, creating it when missing. Neither the drawingStroke flag nor the
// outline in the text changes.
void Pro6TextElement::setStroke(double width, const RVColor& color)
{
    XMLElement dictionary = m_xml.childForKey("stroke");
    if (!dictionary) {
        dictionary = m_xml.createElement("dictionary");
        dictionary.setAttribute("rvXMLIvarName", QStringLiteral("stroke"));
        dictionary = m_xml.appendChild(dictionary);
    }
    // Looks the entry up by key first, so a second call overwrites the value instead of adding
    // another entry. The element name matters only for a new entry.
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

// The new text takes one style throughout, that of the first visible character of the old text;
// other styles in the box are lost. If the old text is empty, the new one gets default attributes.
void Pro6TextElement::setPlainText(const QString& text)
{
    const AttributedString old = attributedText();
    TextAttributes attributes;
    // Index 0 is a valid fallback only because the text is known not to be empty here.
    if (!old.isEmpty())
        attributes = old.attributes(old.firstVisibleCharacterIndex().value_or(0));
    setAttributedText(AttributedString(text, attributes), true);
}

// Hands the caller the attributes of the first visible character and applies the changed result to
// the whole text. A single word in another colour therefore loses that colour even when just the
// size is changed. With empty text there is nothing to carry a style, so the change is not called.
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
    // Read before the restyling, since the new font replaces the old one together with its size.
    const double size = style().pointSize;
    QString found = name;
    if (!FontAvailability::isInstalled(found)) {
        // Second attempt for names given with spaces: "Some Font" is also tried as "SomeFont". If
        // that is not installed either, nothing has been changed yet.
        found.remove(QLatin1Char(' '));
        if (!FontAvailability::isInstalled(found))
            return false;
    }
    // False, because the font is being chosen on purpose here; the old missing font's name must
    // not be put back.
    restyleWholeText([&](TextAttributes& attributes) { attributes.font = AttributedFont{found, size}; }, false);
    return true;
}

void Pro6TextElement::setFontSize(double pointSize)
{
    // Sizes outside the limits are moved to the nearest one instead of being refused.
    const double size = std::clamp(pointSize, minimumFontSize, maximumFontSize);
    restyleWholeText(
        [size](TextAttributes& attributes) {
            // Text without a font gets the system font, since a size cannot be stored on its own.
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
            // Starts from the existing paragraph style so that the line height survives a change
            // of alignment; setLineHeightMultiple does the same the other way round.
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
            // Zero, negative values and NaN are all stored as 0.
            paragraph.lineHeightMultiple = multiple > 0 ? multiple : 0;
            attributes.paragraphStyle = paragraph;
        },
        true);
}

void Pro6TextElement::setStroke(bool enabled, double width, const RVColor& colour)
{
    // The flag is written in either case, but the stroke dictionary only when enabling. Switching
    // off therefore keeps the last width and colour on the box.
    setDrawingStroke(enabled);
    if (enabled)
        setStroke(width, colour);
    restyleWholeText(
        [&](TextAttributes& attributes) {
            if (enabled) {
                // The width is positive on the box and negative in the text: 3 is stored as 3 in
                // the dictionary and as -3 here.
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
    // Works like the stroke: the flag is set either way, while the stored shadow values are
    // replaced only when enabling.
    setDrawingShadow(enabled);
    if (enabled)
        setShadow(RVShadow{radius, colour, offset});
    restyleWholeText(
        [&](TextAttributes& attributes) {
            // The text's shadow uses half the box's radius and the opposite vertical direction:
            // radius 10 with offset 3, 4 becomes radius 5 with offset 3, -4. Changing one form
            // without this conversion would make the two disagree.
            if (enabled)
                attributes.shadow = TextShadow{radius / 2, colour, QSizeF(offset.width(), -offset.height())};
            else
                attributes.shadow.reset();
        },
        true);
}

} // namespace vesperon
