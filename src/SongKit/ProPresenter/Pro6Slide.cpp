/*
 * Reads and edits one slide directly in its XML: getters parse attributes and children on demand
 * and setters write back at once, so no parsed value is cached on the slide. The small functions
 * ending in From hold the parsing and its defaults; the slide's getters and the Properties view
 * both go through them and therefore agree. Display elements live in one keyed array, which the
 * adding, reordering and removing methods reach through elementArray. Copied text boxes get a
 * fresh UUID before they are appended. The background sits outside that array, as a keyed cue
 * element of its own.
 */
#include "Pro6Slide.h"

#include "Pro6DocumentBuilder.h"
#include "Pro6ElementDefaults.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/FontCatalog.h>
#include <SongKit/Values/MediaProbing.h>
#include "Pro6Values.h"
#include <SongKit/Text/TextUtil.h>

#include <Platform/Core/Uuid.h>

#include <QFileInfo>

#include <string_view>
#include <utility>

namespace vesperon {

namespace {

// Names the attribute that tells which slide property a child element holds; lookups by key depend
// on it, so new keyed children must carry it.
constexpr const char* ivarName = "rvXMLIvarName";
constexpr const char* elementArrayKey = "displayElements";

bool hasIvar(const XMLElement& element, std::string_view key)
{
    // A missing attribute comes back as null, which has to be ruled out before the comparison
    // reads it as a string.
    const char* raw = element.rawAttribute(ivarName);
    return raw && key == raw;
}

void setAttributes(XMLElement& element, const Pro6ElementDefaults::Attributes& attributes)
{
    for (const auto& [name, value] : attributes)
        element.setAttribute(name, value);
}

// Builds nested children depth first: each child is complete, with its own descendants, before it
// is attached. A child that has children of its own gets no text, even if its description carries
// some.
void appendChildren(XMLElement& element, const QList<Pro6ElementDefaults::Child>& children)
{
    for (const Pro6ElementDefaults::Child& child : children) {
        XMLElement made = element.createElement(child.name);
        setAttributes(made, child.attributes);
        if (child.children.isEmpty())
            made.setStringValue(child.text);
        else
            appendChildren(made, child.children);
        element.appendChild(made);
    }
}

// The position, shadow and stroke children that every new element carries.
void appendStandardChildren(XMLElement& element, const RVRect3D& position)
{
    appendChildren(element, Pro6ElementDefaults::standardChildren(Pro6ElementDefaults::Writer::slideEditing, position,
                                                                  Pro6ElementDefaults::plainShadow()));
}

// Maps the fit to the number the file stores: fill gives 3, stretch gives 1, fit and actualSize
// both give 0. Because those two share a number, actualSize cannot be told from fit once written.
QString scaleBehaviorText(MediaCue::Fit fit)
{
    switch (fit) {
    case MediaCue::Fit::fill:
        return QStringLiteral("3");
    case MediaCue::Fit::stretch:
        return QStringLiteral("1");
    case MediaCue::Fit::fit:
    // These cases are listed instead of using a default, so a compiler can warn when a new fit is
    // added; the return below also covers them.
    case MediaCue::Fit::actualSize:
        break;
    }
    return QStringLiteral("0");
}

// The picture or video element of a background cue, with what the file says of itself.
XMLElement backgroundMediaElement(const XMLElement& owner, const MediaCue& cue)
{
    // Any kind other than video is written as a picture element.
    const bool video = cue.kind == MediaCue::Kind::video;
    const MediaFacts probed = MediaProbing::probe(cue.url);
    // A file whose size the prober cannot tell is treated as 1920 by 1080, so that the element
    // still gets a usable frame and natural size.
    const QSize size = probed.pixelSize.value_or(QSize(1920, 1080));
    XMLElement element = owner.createElement(video ? "RVVideoElement" : "RVImageElement");
    setAttributes(element, Pro6ElementDefaults::mediaElement(
                               video ? QStringLiteral("VideoElement") : QStringLiteral("ImageElement"),
                               scaleBehaviorText(cue.fit), QString::fromUtf8(cue.url.toEncoded()),
                               Pro6ElementDefaults::FormatPlace::afterImageOffset, probed.format));
    if (video) {
        // The conversion drops the fraction: 12.3456 seconds become 12345 milliseconds. An unknown
        // duration is written as 0. The same number serves as both end point and out point,
        // matching the time scale of 1000 units per second.
        const qint64 milliseconds = probed.durationSeconds ? qint64(*probed.durationSeconds * 1000) : 0;
        setAttributes(element,
                      {{"audioVolume", Pro6Values::fixedSix(cue.volume)},
                       {"naturalSize", QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height())},
                       {"endPoint", QString::number(milliseconds)},
                       {"fieldType", QStringLiteral("0")},
                       {"frameRate", Pro6Values::fixedSix(probed.frameRate)},
                       {"inPoint", QStringLiteral("0")},
                       {"outPoint", QString::number(milliseconds)},
                       {"playRate", QStringLiteral("1.000000")},
                       {"playbackBehavior",
                        cue.endBehavior == MediaCue::EndBehavior::loop ? QStringLiteral("1") : QStringLiteral("0")},
                       {"timeScale", QStringLiteral("1000")}});
    }
    // The frame starts at the origin and takes the media's own pixel size, not the size of the
    // slide.
    appendStandardChildren(element, RVRect3D{0, 0, 0, double(size.width()), double(size.height())});
    return element;
}

// What each property makes of its raw attribute (null when missing) or child:
// shared by the getters and Properties.

QString textFrom(const char* raw)
{
    return raw ? QString::fromUtf8(raw) : QString();
}

// Compares optionals, so a missing or unreadable attribute (no value) differs from false and
// counts as enabled, just as a parsed true does.
bool enabledFrom(const char* raw)
{
    // Only "false" disables a slide.
    return (raw ? Pro6Values::parseBool(raw) : std::nullopt) != std::optional<bool>(false);
}

RVColor backgroundColorFrom(const char* raw)
{
    // Missing and unparsable colours both end up without a value here, so they share the one
    // fallback below.
    const std::optional<RVColor> color = raw ? Pro6Values::color(std::string_view(raw)) : std::nullopt;
    return color.value_or(RVColor::black);
}

// Takes the first picture or video child in document order and skips children of other names. A
// null cue, or a cue holding neither, gives none.
std::optional<MediaElement> backgroundMediaFrom(const XMLElement& cue)
{
    if (!cue)
        return std::nullopt;
    for (const XMLElement& child : cue.childElements()) {
        if (child.hasName("RVVideoElement"))
            return MediaElement(child, MediaKind::video);
        if (child.hasName("RVImageElement"))
            return MediaElement(child, MediaKind::image);
    }
    return std::nullopt;
}

// Both the element name and the key must match for a cue to count as the background; reading and
// setBackground use the same pair.
constexpr const char* backgroundCueName = "RVMediaCue";
constexpr const char* backgroundCueKey = "backgroundMediaCue";

// The attributes and children Properties looks up, in the order it keeps them.
constexpr std::array<const char*, 6> propertyAttributes{"UUID",   "label",   "notes",
                                                        "hotKey", "enabled", "backgroundColor"};
// Indexes into propertyAttributes. The two lists must keep the same order: swapping label and
// notes in one alone would make each getter return the other's text without any error.
enum PropertyAttribute {
    uuidAttribute,
    labelAttribute,
    notesAttribute,
    hotKeyAttribute,
    enabledAttribute,
    backgroundColorAttribute
};
// Each query is an element name and a key, and results come back in this order, which
// PropertyChild below must follow.
constexpr std::array<XMLElement::ChildQuery, 2> propertyChildren{{
    {"array", elementArrayKey},
    {backgroundCueName, backgroundCueKey},
}};
enum PropertyChild { elementArrayChild, backgroundCueChild };

} // namespace

// Does both lookups up front and keeps raw pointers and element handles, not parsed values.
// Conversion happens in each getter, so a property that is not asked for costs no parsing.
Pro6Slide::Properties::Properties(const Pro6Slide& slide)
    : m_attributes(slide.m_xml.rawAttributes(propertyAttributes))
    , m_children(slide.m_xml.findChildren(propertyChildren))
{
}

QString Pro6Slide::Properties::uuid() const
{
    return textFrom(m_attributes[uuidAttribute]);
}

QString Pro6Slide::Properties::label() const
{
    return textFrom(m_attributes[labelAttribute]);
}

QString Pro6Slide::Properties::notes() const
{
    return textFrom(m_attributes[notesAttribute]);
}

QString Pro6Slide::Properties::hotKey() const
{
    return textFrom(m_attributes[hotKeyAttribute]);
}

bool Pro6Slide::Properties::isEnabled() const
{
    return enabledFrom(m_attributes[enabledAttribute]);
}

RVColor Pro6Slide::Properties::backgroundColor() const
{
    return backgroundColorFrom(m_attributes[backgroundColorAttribute]);
}

// Elements are returned whatever their type, unlike textElements and imageElements, which filter
// by name. A slide without the array gives an empty list.
QList<XMLElement> Pro6Slide::Properties::displayElements() const
{
    const XMLElement& array = m_children[elementArrayChild];
    return array ? array.childElements() : QList<XMLElement>();
}

std::optional<MediaElement> Pro6Slide::Properties::backgroundMedia() const
{
    return backgroundMediaFrom(m_children[backgroundCueChild]);
}

QString Pro6Slide::uuid() const
{
    return textFrom(m_xml.rawAttribute("UUID"));
}

QString Pro6Slide::label() const
{
    return textFrom(m_xml.rawAttribute("label"));
}

void Pro6Slide::setLabel(const QString& label)
{
    m_xml.setAttribute("label", label);
}

QString Pro6Slide::notes() const
{
    return textFrom(m_xml.rawAttribute("notes"));
}

void Pro6Slide::setNotes(const QString& notes)
{
    m_xml.setAttribute("notes", notes);
}

QString Pro6Slide::hotKey() const
{
    return textFrom(m_xml.rawAttribute("hotKey"));
}

void Pro6Slide::setHotKey(const QString& hotKey)
{
    m_xml.setAttribute("hotKey", hotKey);
}

bool Pro6Slide::isEnabled() const
{
    return enabledFrom(m_xml.rawAttribute("enabled"));
}

void Pro6Slide::setEnabled(bool enabled)
{
    m_xml.setAttribute("enabled", enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

RVColor Pro6Slide::backgroundColor() const
{
    return backgroundColorFrom(m_xml.rawAttribute("backgroundColor"));
}

void Pro6Slide::setBackgroundColor(const RVColor& color)
{
    m_xml.setAttribute("backgroundColor", Pro6Values::colorString(color));
}

QList<Pro6TextElement> Pro6Slide::textElements() const
{
    QList<Pro6TextElement> elements;
    // The handles are moved out of a temporary list; the wrappers still refer to the slide's own
    // elements, so editing one edits the slide.
    for (XMLElement& element : m_xml.arrayChildren("displayElements", "RVTextElement"))
        elements.append(Pro6TextElement(std::move(element)));
    return elements;
}

QList<MediaElement> Pro6Slide::imageElements() const
{
    QList<MediaElement> elements;
    for (XMLElement& element : m_xml.arrayChildren("displayElements", "RVImageElement"))
        elements.append(MediaElement(std::move(element), MediaKind::image));
    return elements;
}

std::optional<MediaElement> Pro6Slide::backgroundMedia() const
{
    const XMLElement::ChildQuery cue{backgroundCueName, backgroundCueKey};
    XMLElement found;
    // Asks for a single cue through the same query form Properties uses. When nothing matches,
    // found stays null and backgroundMediaFrom turns that into none.
    m_xml.findChildren(&cue, &found, 1);
    return backgroundMediaFrom(found);
}

// Pictures come first, in drawing order, and the background is last although it is not one of the
// display elements.
QList<MediaElement> Pro6Slide::allMedia() const
{
    QList<MediaElement> media = imageElements();
    if (std::optional<MediaElement> background = backgroundMedia())
        media.append(*background);
    return media;
}

std::optional<MediaCue> Pro6Slide::backgroundCue() const
{
    const std::optional<MediaElement> media = backgroundMedia();
    return media ? media->mediaCue() : std::nullopt;
}

// Decodes the text of each box on every call. Boxes reading "A", a single space and "B" give "A",
// a line feed, "B"; lyricText keeps the middle box and gives three lines.
QString Pro6Slide::combinedText() const
{
    QStringList texts;
    for (const Pro6TextElement& element : textElements()) {
        QString text = element.text();
        if (!TextUtil::isBlank(text))
            texts << std::move(text);
    }
    return texts.join(QLatin1Char('\n'));
}

// Shapes, and videos among the display elements, are not looked at, so a slide holding nothing
// else counts as blank.
bool Pro6Slide::isBlank() const
{
    return combinedText().isEmpty() && imageElements().isEmpty() && !backgroundMedia();
}

Pro6Slide Pro6Slide::snapshot() const
{
    return Pro6Slide(m_xml.deepCopy());
}

// Finds the display element array, creating it at the end of the slide's children if asked to.
// With create false the result may be null, and callers must check it.
XMLElement Pro6Slide::elementArray(bool create)
{
    XMLElement array = m_xml.arrayElement(elementArrayKey);
    if (!array && create) {
        array = m_xml.createElement("array");
        // Without this key the next lookup would not find the new array and would create another.
        array.setAttribute(ivarName, QString::fromLatin1(elementArrayKey));
        // From here on the handle is the one appendChild returns, so callers add to the array that
        // is in the slide.
        array = m_xml.appendChild(array);
    }
    return array;
}

QString Pro6Slide::lyricText() const
{
    QStringList texts;
    for (const Pro6TextElement& element : textElements())
        texts << element.attributedText().string();
    return texts.join(QLatin1Char('\n'));
}

bool Pro6Slide::supportsQuickEdit() const
{
    return textElements().size() == 1;
}

// The count is checked before anything is written. The list holds handles, so changing its first
// entry changes the slide itself.
bool Pro6Slide::setLyricText(const QString& text)
{
    QList<Pro6TextElement> elements = textElements();
    if (elements.size() != 1)
        return false;
    elements.first().setPlainText(text);
    return true;
}

// Replaces rather than adds: matching cues are removed first, even if the file has several, and
// then at most one new cue is built and inserted.
void Pro6Slide::setBackground(const std::optional<MediaCue>& cue)
{
    // Backwards, so that removing one leaves the others where they are.
    const QList<XMLElement> children = m_xml.childElements();
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        // The key is checked as well as the name, so that a media cue stored for another purpose
        // stays.
        if (child->hasName(backgroundCueName) && hasIvar(*child, backgroundCueKey))
            m_xml.removeChild(*child);
    }
    if (!cue || cue->url.path().isEmpty())
        return;

    XMLElement mediaCue = m_xml.createElement("RVMediaCue");
    // The display name is the file name without its last suffix: a path ending in "sky.loop.mp4"
    // gives "sky.loop".
    setAttributes(mediaCue, {{"UUID", newUuidString()},
                             {"actionType", QStringLiteral("0")},
                             {"alignment", QStringLiteral("4")},
                             {"behavior", QStringLiteral("1")},
                             {"dateAdded", QString()},
                             {"delayTime", QStringLiteral("0.000000")},
                             {"displayName", QFileInfo(cue->url.path()).completeBaseName()},
                             {"enabled", QStringLiteral("false")},
                             {"nextCueUID", newUuidString()},
                             {ivarName, QStringLiteral("backgroundMediaCue")},
                             {"tags", QString()},
                             {"timeStamp", QStringLiteral("0.000000")}});
    mediaCue.appendChild(backgroundMediaElement(mediaCue, *cue));
    // Looks the array up without creating it, since a background alone needs none. The index is
    // taken after the removals: with one old cue in front of the array, an index of 3 read earlier
    // would now be 2. The cue goes in front of the display elements.
    const XMLElement array = elementArray(false);
    m_xml.insertChild(mediaCue, array ? m_xml.childIndex(array) : std::nullopt);
}

// Goes through display elements of every type, shapes and videos included. The background cue is
// not in that array and is therefore not reached.
void Pro6Slide::assignNewIdentity()
{
    m_xml.setAttribute("UUID", newUuidString());
    for (XMLElement& element : m_xml.arrayChildren(elementArrayKey))
        element.setAttribute("UUID", newUuidString());
}

// Gets a box to copy, attaches the copy to the slide, then sets its frame and text. The copy
// brings along its source's other properties, such as shadow, stroke and vertical alignment, and a
// given style changes only the text itself.
std::optional<Pro6TextElement> Pro6Slide::addTextElement(const QString& text, const RVRect3D& frame,
                                                         const std::optional<TextStyle>& style)
{
    const QList<Pro6TextElement> existing = textElements();
    XMLElement copy;
    if (!existing.isEmpty()) {
        // A deep copy, so that the edits below do not touch the box it came from.
        copy = existing.first().xml().deepCopy();
    } else {
        // A slide without a text box takes one from a lyric document built for
        // the text, so the new box has the look of a freshly made song.
        const Pro6DocumentBuilder::Style look{FontCatalog::defaultFaceName(), 84, RVColor{1, 1, 1, 1},
                                              TextTemplate::Alignment::center, true};
        const Pro6DocumentBuilder::Layout layout{0.05, 0.08, VerticalAlignment::middle};
        const Pro6DocumentPtr source = Pro6DocumentBuilder::makeDocument(
            QString(), std::nullopt, text, LyricSplitter(2, true), QSizeF(1920, 1080), look, layout);
        // The builder may give no document or no slides; both cases lead to an empty box list and
        // the return of none, before the slide has been changed.
        const QList<Pro6Slide> slides = source ? source->slides() : QList<Pro6Slide>{};
        const QList<Pro6TextElement> boxes =
            slides.isEmpty() ? QList<Pro6TextElement>{} : slides.first().textElements();
        if (boxes.isEmpty())
            return std::nullopt;
        // Just the box is taken. However the splitter divided the text over slides, the whole text
        // is written into this box further down.
        copy = boxes.first().xml().deepCopy();
    }
    if (!copy)
        return std::nullopt;
    // The copy still carries its source's identifier, which would otherwise appear twice.
    copy.setAttribute("UUID", newUuidString());
    Pro6TextElement element(elementArray(true).appendChild(copy));
    // A copied box without a position child gets none here, and the frame is then not stored.
    if (XMLElement position = element.xml().childForKey("position"))
        position.setStringValue(Pro6Values::rectString(frame));
    if (style) {
        TextAttributes attributes;
        // A font that is not installed is replaced by the system font at the requested size, so
        // size, colour and paragraph settings still apply.
        attributes.font = FontAvailability::isInstalled(style->fontName)
                              ? AttributedFont{style->fontName, style->pointSize}
                              : AttributedFont::systemFont(style->pointSize);
        attributes.foregroundColor = style->color;
        ParagraphStyle paragraph;
        paragraph.alignment = style->alignment;
        paragraph.lineHeightMultiple = style->lineHeightMultiple;
        attributes.paragraphStyle = paragraph;
        element.setAttributedText(AttributedString(text, attributes), true);
    } else {
        // Takes the look from the first visible character of the copied box, so the old text must
        // still be there at this point.
        element.setPlainText(text);
    }
    return element;
}

namespace {

// The copy, with a fresh identifier, appended in front and moved by offset
// from where the source stands.
std::optional<Pro6TextElement> appendMovedCopy(XMLElement copy, const XMLElement& source, double offset,
                                               XMLElement array)
{
    // Checked before the source's position is read, because a null source arrives here as a null
    // copy.
    if (!copy)
        return std::nullopt;
    copy.setAttribute("UUID", newUuidString());
    Pro6TextElement element(array.appendChild(copy));
    // The position is read from the source. One that cannot be parsed counts as a zero rectangle.
    // With a source at x 100, y 50 and an offset of 20, the copy stands at 120, 70 with the same
    // size.
    RVRect3D frame = Pro6Values::rect(source.childForKey("position").stringValue()).value_or(RVRect3D{});
    frame.x += offset;
    frame.y += offset;
    if (XMLElement position = element.xml().childForKey("position"))
        position.setStringValue(Pro6Values::rectString(frame));
    return element;
}

} // namespace

// The copy goes into this slide's array, behind which slide the original belongs to is not
// checked.
std::optional<Pro6TextElement> Pro6Slide::duplicate(const Pro6TextElement& element, double offset)
{
    return appendMovedCopy(element.xml().deepCopy(), element.xml(), offset, elementArray(true));
}

std::optional<Pro6TextElement> Pro6Slide::paste(const XMLElement& xml, double offset)
{
    // Null input is passed on as a null copy, which makes the result none. The pasted element
    // itself is only read, so the same one can be pasted repeatedly.
    return appendMovedCopy(xml ? xml.deepCopy() : XMLElement(), xml, offset, elementArray(true));
}

bool Pro6Slide::remove(const XMLElement& element)
{
    XMLElement array = elementArray(false);
    // The membership test keeps an element of another slide from being removed here; such an
    // element, or a slide without an array, gives false.
    return array && array.childIndex(element) && array.removeChild(element);
}

void Pro6Slide::bringToFront(const Pro6TextElement& element)
{
    XMLElement array = elementArray(false);
    // An element that is not in this slide's array is left where it is, so this cannot move a box
    // between slides.
    if (!array || !array.childIndex(element.xml()))
        return;
    // Taken out before it is appended, so that it does not stand in the array twice. The last
    // place is the front of the drawing order.
    array.removeChild(element.xml());
    array.appendChild(element.xml());
}

void Pro6Slide::sendToBack(const Pro6TextElement& element)
{
    XMLElement array = elementArray(false);
    if (!array || !array.childIndex(element.xml()))
        return;
    array.removeChild(element.xml());
    // Index 0 is drawn first and so lies behind the others; they keep their order among
    // themselves.
    array.insertChild(element.xml(), 0);
}

// Unlike a background, the picture is not probed: the caller's frame decides its size, and the
// file need not be readable. The scale value "0" is the one scaleBehaviorText gives for fit.
MediaElement Pro6Slide::addImageElement(const QUrl& url, const RVRect3D& frame)
{
    XMLElement image = m_xml.createElement("RVImageElement");
    setAttributes(image, Pro6ElementDefaults::mediaElement(QStringLiteral("ImageElement"), QStringLiteral("0"),
                                                           QString::fromUtf8(url.toEncoded()),
                                                           Pro6ElementDefaults::FormatPlace::beforeFromTemplate));
    appendStandardChildren(image, frame);
    return MediaElement(elementArray(true).appendChild(image), MediaKind::image);
}

XMLElement Pro6Slide::addShapeElement(const RVRect3D& frame, const RVColor& fill)
{
    XMLElement shape = m_xml.createElement("RVShapeElement");
    setAttributes(shape, Pro6ElementDefaults::shapeElement(fill));
    appendStandardChildren(shape, frame);
    // Returns the attached element rather than the local one, so the caller's later edits reach
    // the slide.
    return elementArray(true).appendChild(shape);
}

} // namespace vesperon
